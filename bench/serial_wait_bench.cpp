// How soon the serial wait returns after the last byte of an answer frame
// was written to the line (a pseudo-terminal with a scripted reader).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>
#include <chrono>

#include "link/link.h"
#include "pty_peer.h"
#include "scripted_transport.h"
#include "transport/serial/serial_port.h"

namespace {

using namespace markdev;
using Clock = std::chrono::steady_clock;

void BM_serial_wait_latency(benchmark::State& state) {
  test::PtyPeer peer;
  std::atomic<int64_t> writtenAt{0};
  SerialPort port;
  if (!port.open(peer.path())) {
    state.SkipWithError("cannot open the pseudo-terminal");
    return;
  }
  const test::Bytes answer = test::dataFrame({0xAA});
  std::vector<double> samples;
  for (auto _ : state) {
    Receiver rx;
    std::thread writer([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      peer.write(answer);
      writtenAt = Clock::now().time_since_epoch().count();
    });
    port.waitFrame(rx, false);
    const auto returned = Clock::now().time_since_epoch().count();
    writer.join();
    if (!rx.frameComplete) {
      state.SkipWithError("no frame");
      break;
    }
    samples.push_back(static_cast<double>(returned - writtenAt.load()) / 1000.0);
  }
  if (samples.empty()) return;
  // The answer is written by another thread: the median is the wait's own latency, the
  // tail mostly the scheduler of a busy machine.
  std::sort(samples.begin(), samples.end());
  state.counters["median_us"] = samples[samples.size() / 2];
  state.counters["p99_us"] = samples[samples.size() * 99 / 100];
}
BENCHMARK(BM_serial_wait_latency)->Iterations(500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
