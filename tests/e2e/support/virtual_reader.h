// omrsim started for one scenario, with its serial line and USB socket in a
// private folder, plus the environment that makes markdev find it.
#pragma once

#include <string>
#include <vector>

#include "child_process.h"

namespace e2e {

struct BuildPaths {
  std::string markdevLibrary;   // libmarkdev.so
  std::string ch375SimLibrary;  // libch375sim.so
  std::string omrsim;           // the omrsim program
};

// How markdev may reach the reader.
enum class Route { Serial, Usb };

class VirtualReader {
 public:
  // verbose: omrsim logs every frame and every rule the host broke to its
  // standard error (slower; benchmarks leave it off).
  VirtualReader(const BuildPaths& paths, std::vector<std::string> extraArgs, bool verbose = true);
  ~VirtualReader() { process_.stop(); }

  // Started and reported ready.
  bool ready() const { return ready_; }
  // Pulls the USB plug / puts it back; returns once omrsim has had time to act.
  void unplugUsb();
  void plugUsb();
  // Switches the reader off and on (SIGHUP); returns once omrsim has had time to act.
  void powerCycle();

  // USB first when route is Usb (serial port 1 is the fallback), else serial
  // only; serial port 2 never exists.
  Environment environment(Route route) const;
  std::string serialPath() const { return dir_.file("com1"); }
  std::string usbSocket() const { return dir_.file("usb"); }
  std::string stderrText() const { return readFile(dir_.file("omrsim.err")); }
  // The lines in which omrsim reported the host breaking a link or command rule.
  std::vector<std::string> violations() const;
  // How often omrsim's log holds a line containing text.
  int logCount(const std::string& text) const;
  // The number of the first log line containing text, or -1.
  int firstLogLine(const std::string& text) const;
  std::string folder() const { return dir_.path(); }
  std::string file(const std::string& name) const { return dir_.file(name); }

 private:
  BuildPaths paths_;
  TempDir dir_;
  ChildProcess process_;
  bool ready_ = false;
};

// The answer that opens the vendor lock for a 4-byte challenge, from
// omrsim's own tool (omrsim --vendor-answer); empty when it cannot be had.
std::string vendorAnswer(const BuildPaths& paths, const std::vector<uint8_t>& challenge);

}  // namespace e2e
