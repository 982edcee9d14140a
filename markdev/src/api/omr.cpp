// The three entry points over the library state: entry check, connection
// step, read-back or dispatch, and the hand-over of the result.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "api/library.h"
#include "commands/dispatch.h"
#include "readback/read_window.h"

namespace markdev {
namespace {

constexpr size_t kScratchReplySize = 1024;

bool openUsbConnection(Library& lib) {
  if (lib.readerConnected) return true;
  Transport* t = lib.connector ? lib.connector->openUsb() : nullptr;
  if (!t) {
    lib.readerConnected = false;
    return false;
  }
  lib.readerConnected = true;
  lib.transport = TransportKind::Usb;
  lib.link.transport = t;
  return true;
}

// Holds serial port n open and asks whether a reader answers there.
bool openSerialConnection(Library& lib, int port) {
  if (!lib.readerConnected) {
    Transport* t = lib.connector ? lib.connector->openSerial(port) : nullptr;
    if (!t) {
      lib.readerConnected = false;
      return false;
    }
    lib.readerConnected = true;
    lib.transport = TransportKind::Serial;
    lib.link.transport = t;
  }
  onlineProbe(lib);
  lib.readerConnected = lib.statusText == "U";
  // A port without an answer is not kept: the next command probes it afresh,
  // and finds a reader that was switched on in between.
  if (!lib.readerConnected && lib.connector) lib.connector->releaseSerial();
  return lib.readerConnected;
}

bool isReadBackText(std::string_view text) {
  return !text.empty() && (text[0] == 'r' || (text[0] >= '0' && text[0] <= '9'));
}

void runCommand(Library& lib, const char* command) {
  static const char kEmpty[] = "";
  if (!command) command = kEmpty;
  lib.currentCommand = reinterpret_cast<const uint8_t*>(command);
  const std::string_view text(command);

  lib.link.deadline = linkNow(lib.link) + kCallLimit;
  lib.statusText = "OK";
  if (!text.starts_with("WC") && text.find('/') == std::string_view::npos) {
    lib.statusText = "06";
    lib.readBackMode = false;  // the next OmrG reports the rejection, not an old window
    return;
  }

  // USB is opened anew for every command; a serial line that vanished is
  // given up so that the reader is looked for again.
  if (lib.transport == TransportKind::Usb) lib.readerConnected = false;
  if (lib.readerConnected && lib.link.transport && lib.link.transport->lineLost()) lib.readerConnected = false;
  if (!lib.readerConnected) {
    if (!openUsbConnection(lib) && !openSerialConnection(lib, 1) && !openSerialConnection(lib, 2)) return;
  }

  lib.readBackMode = isReadBackText(text);
  if (lib.readBackMode) {
    if (!setReadWindow(lib, text)) {
      lib.statusText = "06";
      lib.readBackMode = false;
    }
    return;
  }
  dispatchCommand(lib, text);
}

void handOverReply(Library& lib, char* buffer) {
  if (!buffer) return;
  if (!lib.readerConnected) {
    std::memcpy(buffer, "08", 3);
    lib.replyText = "08";
    return;
  }
  // A read-back hands out the window alone: the caller's buffer is sized for
  // the window, which may be shorter than the status text and its NUL.
  if (lib.readBackMode) {
    copyReadWindow(lib, buffer);
    return;
  }
  std::memcpy(buffer, lib.statusText.c_str(), lib.statusText.size() + 1);
  lib.replyText = lib.statusText;
}

}  // namespace

void omrS(Library& lib, const char* command) {
  const std::lock_guard lock(lib.callLock);
  runCommand(lib, command);
}

void omrG(Library& lib, char* buffer) {
  const std::lock_guard lock(lib.callLock);
  handOverReply(lib, buffer);
}

const char* gyqeCall(Library& lib, const char* command) {
  // Per thread: another thread's call must not change a text still being read.
  thread_local std::string reply;
  const std::lock_guard lock(lib.callLock);
  runCommand(lib, command);
  // The scratch buffer always holds the whole reply: status text and NUL, or the window.
  size_t size = std::max(kScratchReplySize, lib.statusText.size() + 1);
  if (lib.readBackMode && lib.readWindowLength > 0) size = std::max(size, static_cast<size_t>(lib.readWindowLength));
  std::vector<char> scratch(size);
  handOverReply(lib, scratch.data());
  reply = lib.replyText;
  return reply.c_str();
}

}  // namespace markdev
