// The exported C entry points and the library's start-up and shut-down.
#include <cstdio>

#include "api/library.h"
#include "api/settings.h"
#include "api/system_connector.h"
#include "markdev.h"
#include "transport/usb/usb.h"

namespace {

struct Process {
  markdev::SystemConnector connector;
  markdev::Library lib;

  Process() {
    lib.connector = &connector;
    lib.authKey = markdev::authKeySetting();
    markdev::setTrace(lib, markdev::traceFromEnvironment());
    if (!markdev::loadUsbLibrary()) std::fputs("system error 238!\n", stderr);
  }
  ~Process() {
    markdev::unloadUsbLibrary();
    if (lib.trace.out && lib.trace.out != stderr) std::fclose(lib.trace.out);
  }
};

// Built when the library is loaded, so the start-up message comes at load time.
Process process;

}  // namespace

extern "C" {

MARKDEV_API void OmrS(const char* command) { markdev::omrS(process.lib, command); }
MARKDEV_API void OmrG(char* buffer) { markdev::omrG(process.lib, buffer); }
MARKDEV_API const char* gyqe(const char* command) { return markdev::gyqeCall(process.lib, command); }

}
