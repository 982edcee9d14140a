// A 64 KiB firmware write through markdev.dll, loaded by name and called the
// way Windows host programs do, to a reader on COM1 that paces its line at
// 115200 baud (omrsim --baud 115200), five times. Prints "name: value"
// figures; a ratio is a write's time over the line time of its bytes, and
// wine_serial_fw_write_ratio is their median.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "firmware_transfer.h"
#include "serial_line_time.h"
#include "test_images.h"
#include "write_timing.h"

namespace {

constexpr size_t kImageBytes = 65536;
constexpr size_t kReplyBuffer = 1024;
constexpr size_t kMinCommandBuffer = 64;  // a "WC" chunk is read by position
constexpr int kRuns = 5;

using OmrSFn = void(__stdcall*)(const char*);
using OmrGFn = void(__stdcall*)(char*);

class DllRunner : public e2e::CommandRunner {
 public:
  DllRunner(OmrSFn omrS, OmrGFn omrG) : omrS_(omrS), omrG_(omrG) {}

  std::optional<std::string> command(std::string_view text) override {
    std::vector<char> command(text.begin(), text.end());
    command.resize(std::max(command.size() + 1, kMinCommandBuffer), '\0');
    omrS_(command.data());
    std::vector<char> reply(kReplyBuffer, '\0');
    omrG_(reply.data());
    return std::string(reply.data());
  }
  std::optional<e2e::Bytes> readBack(std::string_view, size_t) override { return std::nullopt; }

 private:
  OmrSFn omrS_;
  OmrGFn omrG_;
};

void figure(const char* name, double value) { std::printf("%s: %.3f\n", name, value); }

}  // namespace

int main() {
  HMODULE dll = LoadLibraryA("markdev.dll");
  if (!dll) {
    std::printf("wine_serial_fw_write_ratio: markdev.dll not found\n");
    return 1;
  }
  const auto omrS = reinterpret_cast<OmrSFn>(reinterpret_cast<void*>(GetProcAddress(dll, "OmrS")));
  const auto omrG = reinterpret_cast<OmrGFn>(reinterpret_cast<void*>(GetProcAddress(dll, "OmrG")));
  if (!omrS || !omrG) {
    std::printf("wine_serial_fw_write_ratio: OmrS or OmrG not exported\n");
    return 1;
  }
  DllRunner runner(omrS, omrG);
  if (runner.command("R m/") != "U") {
    std::printf("wine_serial_fw_write_ratio: no reader on COM1\n");
    return 1;
  }
  const e2e::Bytes image = e2e::testImage(kImageBytes, 64);
  const double lineSeconds = e2e::serialWriteLineSeconds(image.size());
  e2e::ChunkTimingRunner timed(runner);
  std::vector<double> ratios;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const std::string status = e2e::writeFirmware(timed, image);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status != "OK") {
      std::printf("wine_serial_fw_write_ratio: write %d failed: %s after %zu chunks in all\n", run + 1,
                  status.c_str(), timed.chunkMs().size());
      return 1;
    }
    ratios.push_back(seconds / lineSeconds);
  }
  figure("wine_serial_fw_write_line_s", lineSeconds);
  figure("wine_serial_fw_write_ratio", e2e::percentile(ratios, 0.5));
  e2e::printWriteFigures("wine_serial_fw_write", ratios, timed.chunkMs());
  return 0;
}
