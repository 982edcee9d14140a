// CPU cost of the link: one single-frame exchange, and the receiver's throughput.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

#include "api/library.h"
#include "link/link.h"
#include "scripted_transport.h"

namespace {

using namespace markdev;
using test::dataFrame;
using test::frame;

// Answers every frame with the same prepared bytes; no allocation per exchange.
class ReplayTransport final : public Transport {
 public:
  explicit ReplayTransport(std::vector<uint8_t> answer) : answer_(std::move(answer)) {}
  void sendFrame(std::span<const uint8_t> frame) override { benchmark::DoNotOptimize(frame.data()); }
  void waitFrame(Receiver& rx, bool) override {
    for (uint8_t b : answer_) feedByte(rx, b);
  }
  bool carriesBlockRequests() const override { return true; }

 private:
  std::vector<uint8_t> answer_;
};


void BM_single_frame_exchange(benchmark::State& state) {
  auto link = std::make_unique<Link>();
  ReplayTransport t(dataFrame({0xAA}));
  link->transport = &t;
  const std::array<uint8_t, 1> probe{'U'};
  for (auto _ : state) benchmark::DoNotOptimize(sendPayload(*link, probe, 'C', false));
}
BENCHMARK(BM_single_frame_exchange);

// The same through the whole command path: OmrS with "R gcv/"-like clearing
// plus OmrG, with a 96-byte answer in two frames.
void BM_command_through_omrs(benchmark::State& state) {
  struct Connector final : markdev::Connector {
    Transport* t;
    Transport* openUsb() override { return t; }
    Transport* openSerial(int) override { return nullptr; }
  };
  auto lib = std::make_unique<Library>();
  ReplayTransport t(dataFrame({0x30}));
  Connector c;
  c.t = &t;
  lib->connector = &c;
  char buffer[1024];
  for (auto _ : state) {
    omrS(*lib, "R fv/");
    omrG(*lib, buffer);
    benchmark::DoNotOptimize(buffer[0]);
  }
}
BENCHMARK(BM_command_through_omrs);

void BM_feed_byte_throughput(benchmark::State& state) {
  // A stream of back-to-back full frames with some noise between them.
  std::vector<uint8_t> stream;
  std::mt19937 rng(1);
  while (stream.size() < (1u << 20)) {
    std::vector<uint8_t> payload(58);
    for (auto& b : payload) b = static_cast<uint8_t>(rng());
    const auto f = frame(1, 1, 'D', payload);
    stream.insert(stream.end(), f.begin(), f.end());
    stream.push_back(0x00);
  }
  Receiver rx;
  size_t frames = 0;
  for (auto _ : state) {
    for (uint8_t b : stream) {
      feedByte(rx, b);
      frames += rx.frameComplete;
    }
  }
  benchmark::DoNotOptimize(frames);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_feed_byte_throughput);

}  // namespace

BENCHMARK_MAIN();
