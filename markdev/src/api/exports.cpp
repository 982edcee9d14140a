// The exported C entry points and the library's start-up and shut-down.
#include <cstdio>
#include <mutex>

#include "api/library.h"
#include "api/settings.h"
#include "api/system_connector.h"
#include "markdev.h"
#include "transport/usb/usb.h"

#if defined(_WIN32)
#include <windows.h>

#include <atomic>
#include <mutex>
#endif

namespace {

constexpr const char* kUsbAbsentMessage = "system error 238!";

void reportUsbAbsent() {
  std::fprintf(stderr, "%s\n", kUsbAbsentMessage);
#if defined(_WIN32)
  MessageBoxA(nullptr, kUsbAbsentMessage, "markdev", MB_OK | MB_ICONERROR | MB_TASKMODAL);
#endif
}

struct Process {
  markdev::SystemConnector connector;
  markdev::Library lib;
  std::once_flag traceRead;

  Process() {
    lib.connector = &connector;
    lib.authKey = markdev::authKeySetting();
#if !defined(_WIN32)
    if (!markdev::loadUsbLibrary()) reportUsbAbsent();
#endif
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
void readTraceSetting() {
  std::call_once(process.traceRead, [] { markdev::setTrace(process.lib, markdev::traceFromEnvironment()); });
}

#if defined(_WIN32)
// Windows builds this object while the system's loader holds its lock, where
// loading another library or showing a window can deadlock: the USB side
// starts with the first call instead. The message box is shown outside the
// once-only step, because its own message loop may run a host handler that
// calls in again.
std::once_flag usbStarted;
std::atomic<bool> usbAbsentToReport{false};
markdev::Library& library() {
  readTraceSetting();
  std::call_once(usbStarted, [] { usbAbsentToReport = !markdev::loadUsbLibrary(); });
  if (usbAbsentToReport.exchange(false)) reportUsbAbsent();
  return process.lib;
}
#else
markdev::Library& library() {
  readTraceSetting();
  return process.lib;
}
#endif

}  // namespace

extern "C" {

MARKDEV_API void MARKDEV_CALL OmrS(const char* command) { markdev::omrS(library(), command); }
MARKDEV_API void MARKDEV_CALL OmrG(char* buffer) { markdev::omrG(library(), buffer); }
MARKDEV_API const char* MARKDEV_CALL gyqe(const char* command) { return markdev::gyqeCall(library(), command); }

}
