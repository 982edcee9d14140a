// The library-wide state: one connection, one last result, one read window.
// Everything the exported functions do is a plain function over this struct,
// so tests build their own instance around a scripted transport.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "link/link.h"
#include "transport/transport.h"

namespace markdev {

enum class TransportKind { Serial = 0, Usb = 1 };

// Finds a reader's transport. Returns nullptr when there is none.
class Connector {
 public:
  virtual ~Connector() = default;
  // Opens USB device 0 (and sets its time-outs).
  virtual Transport* openUsb() = 0;
  // Makes sure serial port n (1 or 2) exists, is free, and holds it open.
  virtual Transport* openSerial(int port) = 0;
  // Lets go of the serial port held open (its probe went unanswered), so
  // that it is free, for the next search too.
  virtual void releaseSerial() {}
};

// No exchange of one call goes on past this: after it no wait for the reader
// begins, so a call ends at most one wait later (USB: 9 s). A legitimate
// call takes a few seconds at most: the largest message, 255 frames over the
// serial line, takes under 3 s with a prompt reader.
inline constexpr std::chrono::seconds kCallLimit{60};

struct Library {
  std::mutex callLock;  // one call at a time, whichever thread makes it
  bool readerConnected = false;
  TransportKind transport = TransportKind::Serial;
  std::string statusText;
  std::string replyText;
  const uint8_t* currentCommand = nullptr;  // the raw text of the OmrS call in progress
  bool readBackMode = false;
  int32_t readWindowStart = 0;  // 1-based position in rxData
  int32_t readWindowLength = 0;

  Link link;
  Connector* connector = nullptr;
  uint32_t authKey = 0;          // key of the challenge answer
  int (*weekdayNow)() = nullptr; // 1 = Sunday ... 7 = Saturday; the host clock when null
};

// The three entry points; each holds lib.callLock for the whole call.
void omrS(Library& lib, const char* command);
void omrG(Library& lib, char* buffer);
// The reply text is a copy owned by the calling thread, valid until that
// thread's next gyqeCall.
const char* gyqeCall(Library& lib, const char* command);

}  // namespace markdev
