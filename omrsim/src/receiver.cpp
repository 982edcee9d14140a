/*
 * Drives the frame receiver one byte at a time. Stage 0 waits for the start byte, stages 1 to 4
 * check count, index, kind and length, stage 5 stores the payload and stage 6 compares the check
 * byte. Reject drops a frame that breaks the header layout and, through Start, reopens at once if
 * the offending byte is itself a start byte. CompletedFrame must be called before the next byte is
 * fed, because any later byte resets the fill count.
 */
#include "receiver.h"

namespace omrsim {

const char* LayoutErrorText(RxLayoutError error) {
  switch (error) {
    case RxLayoutError::kNone: return "none";
    case RxLayoutError::kCountZero: return "count 0";
    case RxLayoutError::kIndexZero: return "index 0";
    case RxLayoutError::kIndexAboveCount: return "index above count";
    case RxLayoutError::kBadKind: return "unknown kind";
    case RxLayoutError::kBadLength: return "length outside 1..58";
  }
  return "unknown";
}

namespace {

void Start(ReceiverState& s) {
  s.bytes[0] = kFrameStart;
  s.filled = 1;
  s.stage = 1;
}

RxStep Reject(ReceiverState& s, uint8_t byte, RxLayoutError error) {
  s.stage = 0;
  s.filled = 0;
  if (byte == kFrameStart) Start(s);
  return RxStep{RxEvent::kLayoutError, error};
}

void Store(ReceiverState& s, uint8_t byte, uint8_t next_stage) {
  s.bytes[s.filled++] = byte;
  s.stage = next_stage;
}

}  // namespace

RxStep FeedReceiver(ReceiverState& s, uint8_t byte) {
  switch (s.stage) {
    case 1:
      // The count must be at least 1. The index is then checked against it, so index 3 under count
      // 2 is refused.
      if (byte == 0) return Reject(s, byte, RxLayoutError::kCountZero);
      Store(s, byte, 2);
      return {};
    case 2:
      if (byte == 0) return Reject(s, byte, RxLayoutError::kIndexZero);
      if (byte > s.bytes[1]) return Reject(s, byte, RxLayoutError::kIndexAboveCount);
      Store(s, byte, 3);
      return {};
    case 3:
      if (!IsValidKind(byte)) return Reject(s, byte, RxLayoutError::kBadKind);
      Store(s, byte, 4);
      return {};
    case 4:
      if (byte == 0 || byte > kMaxPayload) return Reject(s, byte, RxLayoutError::kBadLength);
      Store(s, byte, 5);
      return {};
    case 5: {
      // The payload fills bytes 5 to 4+length. The comparison uses the fill count before Store
      // increments it, so with length 3 the byte stored at position 7 moves the receiver on to the
      // check stage.
      const uint8_t last_payload_slot = static_cast<uint8_t>(4 + s.bytes[4]);
      Store(s, byte, s.filled == last_payload_slot ? 6 : 5);
      return {};
    }
    case 6: {
      // The check covers every stored byte, start byte included. The received check byte is stored
      // even when it does not match, so a damaged frame can still be read out.
      const uint8_t expected = XorCheck(std::span<const uint8_t>(s.bytes.data(), s.filled));
      s.bytes[s.filled++] = byte;
      s.stage = 0;
      return RxStep{byte == expected ? RxEvent::kFrameGood : RxEvent::kFrameDamaged, RxLayoutError::kNone};
    }
    // Stage 0, or any unexpected stage, resynchronises: a start byte opens a frame, and any other
    // byte is reported as skipped.
    default:
      s.stage = 0;
      s.filled = 0;
      if (byte == kFrameStart) {
        Start(s);
        return {};
      }
      return RxStep{RxEvent::kSkipped, RxLayoutError::kNone};
  }
}

Frame CompletedFrame(const ReceiverState& s) {
  Frame frame;
  // A whole frame is at least seven bytes: the start byte, four header bytes, one payload byte and
  // the check byte. Anything shorter yields a default frame.
  if (s.filled < 7) return frame;
  frame.count = s.bytes[1];
  frame.index = s.bytes[2];
  frame.kind = s.bytes[3];
  const uint8_t length = s.bytes[4];
  frame.payload.assign(s.bytes.begin() + 5, s.bytes.begin() + 5 + length);
  return frame;
}

}  // namespace omrsim
