// The byte-by-byte frame receiver. A pure step function over a small struct:
// it skips bytes until a start byte, then trusts the header only as far as
// its range checks go. Any byte breaking the layout drops the frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "link/frame.h"

namespace markdev {

struct Receiver {
  FrameBuffer frame{};        // the frame being received; after completion the last one
  int state = 0;              // 0 = waiting for 0x1B ... 6 = waiting for the check byte
  int payloadPos = 0;         // position of the next payload byte (the last one does not advance it)
  char result = '8';          // 'O' check matched, 'T' check failed
  bool frameComplete = false; // set by the check byte, cleared by every other byte

  // Clears everything: called before every transmission of the host.
  void reset() {
    frame.fill(0);
    state = 0;
    payloadPos = 0;
    frameComplete = false;
  }

  uint8_t kind() const { return frame[3]; }
  uint8_t count() const { return frame[1]; }
  uint8_t index() const { return frame[2]; }
  uint8_t length() const { return frame[4]; }
  const uint8_t* payload() const { return frame.data() + 5; }
};

void feedByte(Receiver& rx, uint8_t b);

// The fewest bytes that could complete a frame from the receiver's state (7
// while it waits for a start byte). A transport that reads exactly this many
// never takes a byte beyond the end of the frame being received.
size_t bytesToComplete(const Receiver& rx);

}  // namespace markdev
