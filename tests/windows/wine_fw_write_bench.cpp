// A 64 KiB firmware write through markdev.dll, loaded by name and called the
// way Windows host programs do, to a reader on COM1 that paces its line at
// 115200 baud (omrsim --baud 115200). Prints "name: value" figures; the
// ratio is the write's time over the line time of its bytes.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "firmware_transfer.h"
#include "serial_line_time.h"
#include "test_images.h"

namespace {

constexpr size_t kImageBytes = 65536;
constexpr size_t kReplyBuffer = 1024;
constexpr size_t kMinCommandBuffer = 64;  // a "WC" chunk is read by position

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
  const auto start = std::chrono::steady_clock::now();
  const std::string status = e2e::writeFirmware(runner, image);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (status != "OK") {
    std::printf("wine_serial_fw_write_ratio: write failed: %s\n", status.c_str());
    return 1;
  }
  const double lineSeconds = e2e::serialWriteLineSeconds(image.size());
  figure("wine_serial_fw_write_s", seconds);
  figure("wine_serial_fw_write_line_s", lineSeconds);
  figure("wine_serial_fw_write_ratio", seconds / lineSeconds);
  return 0;
}
