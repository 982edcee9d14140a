// The exported C entry points and the library's start-up and shut-down.
#include <cstdio>
#include <mutex>

#include "api/library.h"
#include "api/settings.h"
#include "api/system_connector.h"
#include "markdev.h"
#include "transport/usb/usb.h"

namespace {

struct Process {
  markdev::SystemConnector connector;
  markdev::Library lib;
  std::once_flag traceRead;

  Process() {
    lib.connector = &connector;
    lib.authKey = markdev::authKeySetting();
    if (!markdev::loadUsbLibrary()) std::fputs("system error 238!\n", stderr);
  }
  ~Process() {
    markdev::unloadUsbLibrary();
    if (lib.trace.out && lib.trace.out != stderr) std::fclose(lib.trace.out);
  }
};

// Built when the library is loaded, so the start-up message comes at load time.
Process process;

// The trace setting is read at the first call, so that a host may set it
// in its own environment after loading the library.
markdev::Library& library() {
  std::call_once(process.traceRead, [] { markdev::setTrace(process.lib, markdev::traceFromEnvironment()); });
  return process.lib;
}

}  // namespace

extern "C" {

MARKDEV_API void OmrS(const char* command) { markdev::omrS(library(), command); }
MARKDEV_API void OmrG(char* buffer) { markdev::omrG(library(), buffer); }
MARKDEV_API const char* gyqe(const char* command) { return markdev::gyqeCall(library(), command); }

}
