// The library-wide state: one connection, one last result, one read window.
// Everything the exported functions do is a plain function over this struct,
// so tests build their own instance around a scripted transport.
#pragma once

#include <cstdint>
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
};

struct Library {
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

void omrS(Library& lib, const char* command);
void omrG(Library& lib, char* buffer);
const char* gyqeCall(Library& lib, const char* command);

}  // namespace markdev
