/*
 * Runs omrsim as a ChildProcess inside a TempDir, with its serial path and USB socket both in that
 * folder and its output in omrsim.out and omrsim.err. The plug, unplug and power-cycle calls
 * signal the process and then sleep; the log queries re-read the whole error file on each call.
 */
#include "virtual_reader.h"

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

namespace e2e {
namespace {

bool exists(const std::string& path) {
  struct stat st{};
  // lstat, so the socket itself counts and a link is not followed.
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace

VirtualReader::VirtualReader(const BuildPaths& paths, std::vector<std::string> extraArgs, bool verbose)
    : paths_(paths) {
  std::vector<std::string> args{"--serial", serialPath(), "--usb", usbSocket()};
  if (verbose) args.push_back("--verbose");
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  if (!process_.start(paths_.omrsim, args, {}, dir_.file("omrsim.out"), dir_.file("omrsim.err"))) return;
  // A failed start, or no ready line within 20 seconds, leaves ready_ false.
  ready_ = waitForLine(dir_.file("omrsim.out"), "omrsim: ready", std::chrono::seconds(20));
}

void VirtualReader::unplugUsb() {
  process_.signal(SIGUSR1);
  // The socket stays or goes depending on how omrsim models the unplug; give
  // its event loop a moment to take the signal either way.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

void VirtualReader::plugUsb() {
  process_.signal(SIGUSR2);
  // Polls every 5 ms for up to 5 seconds for the socket to come back, then allows 300 ms more
  // whether or not it did.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!exists(usbSocket()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

void VirtualReader::powerCycle() {
  process_.signal(SIGHUP);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

std::vector<std::string> VirtualReader::violations() const {
  std::vector<std::string> found;
  std::istringstream log(stderrText());
  for (std::string line; std::getline(log, line);)
    if (line.find("violation") != std::string::npos) found.push_back(line);
  return found;
}

int VirtualReader::logCount(const std::string& text) const {
  int n = 0;
  std::istringstream log(stderrText());
  for (std::string line; std::getline(log, line);)
    if (line.find(text) != std::string::npos) ++n;
  return n;
}

int VirtualReader::firstLogLine(const std::string& text) const {
  int n = 0;
  std::istringstream log(stderrText());
  // Counting is zero-based: a match on the third line returns 2.
  for (std::string line; std::getline(log, line); ++n)
    if (line.find(text) != std::string::npos) return n;
  return -1;
}

Environment VirtualReader::environment(Route route) const {
  return {
      {"MARKDEV_COM1", serialPath()},
      {"MARKDEV_COM2", dir_.file("no-such-port")},
      {"MARKDEV_CH375_LIBRARY", paths_.ch375SimLibrary},
      {"OMRSIM_USB", route == Route::Usb ? usbSocket() : dir_.file("no-usb-socket")},
  };
}

std::string vendorAnswer(const BuildPaths& paths, const std::vector<uint8_t>& challenge) {
  if (challenge.size() < 4) return {};
  char hex[9];
  // The first four bytes as eight upper-case hex digits, for example 0x1a 0x02 0xff 0x00 give
  // 1A02FF00; any further bytes are ignored. The program path is single-quoted for the shell that
  // popen runs.
  std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", challenge[0], challenge[1], challenge[2], challenge[3]);
  const std::string command = "'" + paths.omrsim + "' --vendor-answer " + hex;
  FILE* tool = popen(command.c_str(), "r");
  if (!tool) return {};
  char line[64] = {};
  const bool got = std::fgets(line, sizeof line, tool) != nullptr;
  pclose(tool);
  std::string answer = got ? line : "";
  while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
  return answer;
}

}  // namespace e2e
