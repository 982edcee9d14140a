// usb_kernel_bed: runs a program against emulated USB devices at the
// kernel's interface, so that libusb in it (through libch375usb) meets
// readers served by omrsim, other devices and faults.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "emulated_usb.h"

namespace {

void usage(FILE* out) {
  std::fputs(
      "usage: usb_kernel_bed [DEVICE]... [FAULT]... -- PROGRAM [ARG]...\n"
      "Plugs the devices into an emulated USB bus (in the order given, which is\n"
      "their enumeration order) and runs PROGRAM against it; exits with its status.\n"
      "\n"
      "  --reader SOCKET    a reader (4348:5537) whose bulk endpoints reach omrsim's\n"
      "                     USB socket (omrsim --usb SOCKET)\n"
      "  --other VID:PID    a device of another vendor (hex ids) that answers nothing\n"
      "  --deny-access      the readers' device nodes cannot be opened (no udev rule)\n"
      "  --fault-in N:KIND[:MS]   the Nth bulk IN transfer of the first reader meets KIND:\n"
      "                     stall, hang, short, zlp, oversize or unplug (with MS: plugged\n"
      "                     in again MS milliseconds later)\n"
      "  --fault-out N:KIND[:MS]  the same for the Nth bulk OUT transfer (stall, hang, unplug)\n",
      out);
}

// One parsed --fault-in or --fault-out option; replugMs stays -1 when no MS part was given.
struct FaultOption {
  bool in = true;
  int nth = 0;
  usbk::Fault fault = usbk::Fault::None;
  int replugMs = -1;
};

// Splits "N:KIND[:MS]": for "3:unplug:500", a is 1 and b is 8, so nth is 3, the kind is the six
// letters between them and replugMs is 500; "2:stall" has no second colon and keeps replugMs at
// -1. A non-numeric N reads as 0 and is rejected.
bool parseFault(const std::string& text, bool in, FaultOption& out) {
  const size_t a = text.find(':');
  if (a == std::string::npos) return false;
  const size_t b = text.find(':', a + 1);
  out.in = in;
  out.nth = std::atoi(text.substr(0, a).c_str());
  const auto fault = usbk::faultByName(text.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1));
  if (out.nth < 1 || !fault) return false;
  out.fault = *fault;
  if (b != std::string::npos) out.replugMs = std::atoi(text.c_str() + b + 1);
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Runs before parsing because it may start the whole program again under the preload library,
  // which then parses the same argv.
  usbk::EmulatedUsb::runUnderPreload(argv);
  struct Plug {
    usbk::UsbIds ids;
    std::string socket;
  };
  std::vector<Plug> plugs;
  std::vector<FaultOption> faults;
  bool denyAccess = false;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but is the last argument falls through to the final else and
    // prints usage.
    const bool hasValue = i + 1 < argc;
    // After the break, i points at PROGRAM.
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg == "-h" || arg == "--help") {
      usage(stdout);
      return 0;
    }
    if (arg == "--reader" && hasValue) {
      plugs.push_back({usbk::kReaderIds, argv[++i]});
    } else if (arg == "--other" && hasValue) {
      unsigned vendor = 0, product = 0;
      if (std::sscanf(argv[++i], "%x:%x", &vendor, &product) != 2 || vendor > 0xFFFF || product > 0xFFFF) {
        usage(stderr);
        return 2;
      }
      plugs.push_back({{static_cast<uint16_t>(vendor), static_cast<uint16_t>(product)}, ""});
    } else if (arg == "--deny-access") {
      denyAccess = true;
    } else if ((arg == "--fault-in" || arg == "--fault-out") && hasValue) {
      FaultOption f;
      if (!parseFault(argv[++i], arg == "--fault-in", f)) {
        usage(stderr);
        return 2;
      }
      faults.push_back(f);
    } else {
      usage(stderr);
      return 2;
    }
  }
  // No "--", or nothing after it: there is no program to run.
  if (i >= argc) {
    usage(stderr);
    return 2;
  }

  usbk::EmulatedUsb usb;
  std::string error;
  if (!usb.start(error)) {
    std::fprintf(stderr, "usb_kernel_bed: %s\n", error.c_str());
    return 1;
  }
  int firstReader = -1;
  // Devices are plugged in command-line order, so their numbers follow it; only readers (those
  // with a socket) can become firstReader or have access denied.
  for (const Plug& p : plugs) {
    const int device = usb.plug(p.ids, p.socket);
    if (p.socket.empty()) continue;
    if (firstReader < 0) firstReader = device;
    if (denyAccess) usb.denyAccess(device);
  }
  for (const FaultOption& f : faults) {
    if (f.in) usb.faultIn(firstReader, f.nth, f.fault, f.replugMs);
    else usb.faultOut(firstReader, f.nth, f.fault, f.replugMs);
  }

  // clientCommand may wrap the program so that it runs as an ordinary user as far as file
  // permissions go.
  const std::vector<std::string> command =
      usbk::EmulatedUsb::clientCommand(argv[i], std::vector<std::string>(argv + i + 1, argv + argc));
  const pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    // The environment is set only in the child; usb stays alive in this process, where the child's
    // usbdevfs ioctls are answered.
    for (const auto& [name, value] : usb.clientEnvironment()) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : command) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execvp searches PATH for the first word of the command.
    execvp(args[0], args.data());
    std::fprintf(stderr, "usb_kernel_bed: cannot run %s: %s\n", args[0], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  // Retries when a signal interrupts the wait.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // Follows the shell convention: a child killed by SIGKILL (9) gives 137; a status that is
  // neither an exit nor a signal gives 128.
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
