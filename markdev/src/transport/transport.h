// What the link needs of a transport: send one frame, wait for answer bytes.
// Serial and USB implement it; tests use a scripted one.
#pragma once

#include <cstdint>
#include <span>

#include "link/receiver.h"
#include "trace/trace.h"

namespace markdev {

class Transport {
 public:
  virtual ~Transport() = default;

  // Sends one whole frame (a serial line puts the 3-byte preamble before it).
  virtual void sendFrame(std::span<const uint8_t> frame) = 0;

  // Feeds received bytes, in order, to rx until it has completed a frame or
  // the wait ends. USB: one read of up to 64 bytes, and more while a frame
  // has begun and is not complete. Serial: until
  // rx.frameComplete or the full limit (the short limit when shortWait).
  virtual void waitFrame(Receiver& rx, bool shortWait) = 0;

  // True when the block requests of a firmware backup (start, continue)
  // reach the reader: over USB only.
  virtual bool carriesBlockRequests() const = 0;

  // True once the line is known to be gone for good (a serial device that
  // hung up or vanished): the next command looks for a reader again.
  virtual bool lineLost() const { return false; }

  // Where the bytes read off the line are logged; null while tracing is off.
  const Trace* rawTrace = nullptr;
};

}  // namespace markdev
