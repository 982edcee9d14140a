// Byte-by-byte frame receiver. A pure step function over a small state, so it
// can be fed from any transport and fuzzed one byte at a time.
//
// It waits for 0x1B, then trusts the header only as far as its checks go: a
// header byte that breaks the layout drops the frame (and, if that byte is
// itself 0x1B, starts a new frame with it, so the receiver resynchronises on
// the next plausible start). A complete frame is reported with the result of
// its check byte.
#pragma once

#include <array>
#include <cstdint>

#include "frame.h"

namespace omrsim {

enum class RxEvent : uint8_t {
  kNone,          // byte taken into the frame in progress
  kSkipped,       // byte outside any frame (preamble or stray byte)
  kFrameGood,     // frame complete, check byte matched
  kFrameDamaged,  // frame complete, check byte did not match
  kLayoutError,   // header byte broke the layout; the frame so far is dropped
};

enum class RxLayoutError : uint8_t {
  kNone,
  kCountZero,
  kIndexZero,
  kIndexAboveCount,
  kBadKind,
  kBadLength,
};

const char* LayoutErrorText(RxLayoutError error);

struct ReceiverState {
  uint8_t stage = 0;   // 0 wait start, 1 count, 2 index, 3 kind, 4 length, 5 payload, 6 check
  uint8_t filled = 0;  // bytes stored in `bytes`
  std::array<uint8_t, kMaxFrameBytes> bytes{};

  bool Idle() const { return stage == 0; }
};

struct RxStep {
  RxEvent event = RxEvent::kNone;
  RxLayoutError error = RxLayoutError::kNone;
};

RxStep FeedReceiver(ReceiverState& state, uint8_t byte);

// The frame held by the state right after kFrameGood or kFrameDamaged.
Frame CompletedFrame(const ReceiverState& state);

}  // namespace omrsim
