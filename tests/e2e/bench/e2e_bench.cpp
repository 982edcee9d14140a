// Transfer figures of markdev against the virtual reader, printed as
// "name: value" lines. Each scenario runs markdev in a child process of its
// own (its state is process-wide); nothing here asserts a time.
//
//   e2e_bench [--rounds N] [--serial-only]
//     N: firmware round trips under faults (default 20); --serial-only: the
//     serial firmware writes alone
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "../test_images.h"
#include "firmware_transfer.h"
#include "serial_line_time.h"
#include "usb_round_trip.h"
#include "virtual_reader.h"
#include "write_timing.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kSerialImageBytes = 65536;
constexpr size_t kBackupImageBytes = 262144;
constexpr size_t kFaultImageBytes = 65536;
constexpr size_t kWindow = 108;  // "r A 001", 100 spaces, "/"

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void print(const char* name, double value, const char* format = "%.3f") {
  std::printf("%s: ", name);
  std::printf(format, value);
  std::printf("\n");
  std::fflush(stdout);
}

void printText(const char* name, const std::string& value) {
  std::printf("%s: %s\n", name, value.c_str());
  std::fflush(stdout);
}

BuildPaths pathsBesideThisProgram() {
  const std::filesystem::path bin = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  return {(bin.parent_path() / "lib" / "libmarkdev.so").string(),
          (bin.parent_path() / "lib" / "libch375sim.so").string(), (bin / "omrsim").string()};
}

// Runs scenario with markdev loaded in a forked child under env.
void inChild(const BuildPaths& paths, const Environment& env, const std::function<void(InProcessMarkdev&)>& scenario) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    applyEnvironment(env);
    InProcessMarkdev markdev(paths.markdevLibrary);
    if (!markdev.loaded()) {
      std::fprintf(stderr, "e2e_bench: cannot load %s\n", paths.markdevLibrary.c_str());
      _exit(1);
    }
    scenario(markdev);
    std::fflush(stdout);
    _exit(0);
  }
  if (pid > 0) waitpid(pid, nullptr, 0);
}

constexpr int kPacedRuns = 5;

// Paced: omrsim holds every byte for its line time at 115200 baud, and the
// write runs kPacedRuns times; the ratios are each write's time over its line
// time, and every chunk's time goes into the histogram. Without pacing the
// figure is the software's own share (markdev, pty, omrsim).
void serialFirmwareWrite(const BuildPaths& paths, bool paced) {
  const char* name = paced ? "serial_fw_write_ratio_p50" : "serial_fw_write_unpaced_s";
  VirtualReader reader(paths, paced ? std::vector<std::string>{"--baud", "115200"} : std::vector<std::string>{},
                       /*verbose=*/false);
  if (!reader.ready()) return printText(name, "omrsim did not start");
  inChild(paths, reader.environment(Route::Serial), [paced, name](InProcessMarkdev& markdev) {
    if (markdev.command("R m/") != "U") return printText(name, "no reader");
    const Bytes image = testImage(kSerialImageBytes, 64);
    ChunkTimingRunner timed(markdev);
    std::vector<double> ratios;
    for (int run = 0; run < (paced ? kPacedRuns : 1); ++run) {
      const auto start = Clock::now();
      const std::string status = writeFirmware(timed, image);
      const double seconds = secondsSince(start);
      if (status != "OK")
        return printText(name, "write " + std::to_string(run + 1) + " failed: " + status + " after " +
                                   std::to_string(timed.chunkMs().size()) + " chunks in all");
      if (!paced) return print(name, seconds);
      ratios.push_back(seconds / serialWriteLineSeconds(image.size()));
    }
    print("serial_fw_write_line_s", serialWriteLineSeconds(image.size()));
    printWriteFigures("serial_fw_write", ratios, timed.chunkMs());
  });
}

// Per command ("R sn/": open, one exchange) and per extra exchange inside one
// command (the frames of a long "WOEM" text), each minus the reader's own
// round trip on its socket.
void usbExchangeOverhead(const BuildPaths& paths) {
  VirtualReader reader(paths, {}, /*verbose=*/false);
  if (!reader.ready()) return printText("usb_exchange_overhead_us", "omrsim did not start");
  const Bytes readSerialFrame{0x1B, 0x01, 0x01, 0x43, 0x01, 0x92, 0x1B ^ 0x01 ^ 0x01 ^ 0x43 ^ 0x01 ^ 0x92};
  const auto raw = rawUsbRoundTripMicros(reader.usbSocket(), readSerialFrame, 2000);
  if (!raw) return printText("usb_exchange_overhead_us", "no raw round trip");
  print("usb_raw_round_trip_us", *raw, "%.1f");

  inChild(paths, reader.environment(Route::Usb), [raw, &paths](InProcessMarkdev& markdev) {
    // "WOEM" needs the vendor lock open.
    markdev.command("R gpk/");
    const auto challenge = markdev.readBack("r A 001" + std::string(100, ' ') + "/", kWindow);
    const std::string answer = challenge ? vendorAnswer(paths, *challenge) : "";
    if (markdev.command("W spk " + answer + "/") != "OK")
      return printText("usb_exchange_overhead_us", "vendor lock stayed closed");
    auto perCall = [&](const std::string& text, int count) -> std::optional<double> {
      for (int i = 0; i < 20; ++i) markdev.command(text);  // warm-up
      const auto start = Clock::now();
      for (int i = 0; i < count; ++i)
        if (markdev.command(text) != "OK") return std::nullopt;
      return secondsSince(start) * 1e6 / count;
    };
    const auto command = perCall("R sn/", 2000);
    // 1 + 49 bytes: one frame; 1 + 463 bytes: eight frames.
    const auto oneFrame = perCall("WOEM " + std::string(49, 'a') + "/", 500);
    const auto eightFrames = perCall("WOEM " + std::string(463, 'b') + "/", 500);
    if (!command || !oneFrame || !eightFrames) return printText("usb_exchange_overhead_us", "command failed");
    const double exchange = (*eightFrames - *oneFrame) / 7;
    print("usb_command_us", *command, "%.1f");
    print("usb_command_overhead_us", *command - *raw, "%.1f");
    print("usb_exchange_us", exchange, "%.1f");
    print("usb_exchange_overhead_us", exchange - *raw, "%.1f");
  });
}

void usbBackup(const BuildPaths& paths) {
  TempDir dir;
  const Bytes image = testImage(kBackupImageBytes, 256);
  writeFile(dir.file("fw.bin"), image);
  VirtualReader reader(paths, {"--firmware", dir.file("fw.bin")}, /*verbose=*/false);
  if (!reader.ready()) return printText("usb_backup_256k_s", "omrsim did not start");
  inChild(paths, reader.environment(Route::Usb), [&image](InProcessMarkdev& markdev) {
    const auto start = Clock::now();
    const BackupResult backup = backupFirmware(markdev);
    const double seconds = secondsSince(start);
    if (!backup.ok) return printText("usb_backup_256k_s", "backup failed: " + backup.failure);
    print("usb_backup_256k_s", seconds);
    printText("usb_backup_256k_identical", backup.image == image ? "yes" : "NO");
  });
}

// Firmware write and backup under random damage: every round either brings
// the image back identical or ends in a failure text; a success with a
// different image is counted apart and must stay 0.
void faultRounds(const BuildPaths& paths, int rounds) {
  // Verbose, so that the damaged frames can be counted in omrsim's log.
  VirtualReader reader(paths, {"--corrupt-rate", "0.01", "--seed", "2024"});
  if (!reader.ready()) return printText("fault_rounds", "omrsim did not start");
  inChild(paths, reader.environment(Route::Usb), [rounds](InProcessMarkdev& markdev) {
    int identical = 0, failed = 0, wrongSuccess = 0;
    for (int round = 0; round < rounds; ++round) {
      const Bytes image = testImage(kFaultImageBytes, 1000 + static_cast<uint32_t>(round));
      const std::string written = writeFirmware(markdev, image);
      const BackupResult backup = backupFirmware(markdev);
      if (written != "OK" || !backup.ok)
        ++failed;
      else if (backup.image == image)
        ++identical;
      else
        ++wrongSuccess;
    }
    print("fault_rounds", rounds, "%.0f");
    print("fault_rounds_identical", identical, "%.0f");
    print("fault_rounds_failure_text", failed, "%.0f");
    print("fault_rounds_wrong_success", wrongSuccess, "%.0f");
  });
  print("fault_frames_damaged", reader.logCount("fault: frame sent with a damaged check byte"), "%.0f");
}

}  // namespace
}  // namespace e2e

int main(int argc, char** argv) {
  int rounds = 20;
  bool serialOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--rounds" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[i + 1]));
    if (std::string(argv[i]) == "--serial-only") serialOnly = true;
  }
  const e2e::BuildPaths paths = e2e::pathsBesideThisProgram();
  e2e::serialFirmwareWrite(paths, /*paced=*/true);
  e2e::serialFirmwareWrite(paths, /*paced=*/false);
  if (serialOnly) return 0;
  e2e::usbExchangeOverhead(paths);
  e2e::usbBackup(paths);
  e2e::faultRounds(paths, rounds);
  return 0;
}
