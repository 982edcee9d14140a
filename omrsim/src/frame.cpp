/*
 * Builds wire frames: checks the layout, then appends header, payload and the XOR of all preceding
 * bytes, start byte included.
 */
#include "frame.h"

namespace omrsim {

uint8_t XorCheck(std::span<const uint8_t> bytes) {
  uint8_t check = 0;
  for (uint8_t b : bytes) check ^= b;
  return check;
}

bool IsValidKind(uint8_t kind) {
  return kind == kKindCommand || kind == kKindData || kind == kKindStatus;
}

std::optional<Bytes> EncodeFrame(const Frame& frame) {
  if (frame.count == 0 || frame.index == 0 || frame.index > frame.count) return std::nullopt;
  if (!IsValidKind(frame.kind)) return std::nullopt;
  // The payload length must fit the one length byte and the 64-byte frame.
  if (frame.payload.empty() || frame.payload.size() > kMaxPayload) return std::nullopt;
  Bytes wire;
  wire.reserve(frame.payload.size() + 6);
  wire.push_back(kFrameStart);
  wire.push_back(frame.count);
  wire.push_back(frame.index);
  wire.push_back(frame.kind);
  wire.push_back(static_cast<uint8_t>(frame.payload.size()));
  wire.insert(wire.end(), frame.payload.begin(), frame.payload.end());
  wire.push_back(XorCheck(wire));
  return wire;
}

Bytes EncodeAnswerCode(uint8_t code) {
  // This frame is always valid (count 1, index 1, kind C, one byte), so the dereference cannot
  // fail.
  return *EncodeFrame(Frame{1, 1, kKindCommand, Bytes{code}});
}

}  // namespace omrsim
