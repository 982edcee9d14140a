// Link frames as they travel on the wire, in both directions:
//   1B count index kind length payload[length] check
// check = XOR of every byte before it. At most 58 payload bytes, 64 in all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace omrsim {

using Bytes = std::vector<uint8_t>;

inline constexpr uint8_t kFrameStart = 0x1B;
inline constexpr uint8_t kKindCommand = 'C';
inline constexpr uint8_t kKindData = 'D';
inline constexpr uint8_t kKindStatus = 'S';
inline constexpr std::size_t kMaxPayload = 58;
inline constexpr std::size_t kMaxFrameBytes = kMaxPayload + 6;
// A message carries at most 255 frames of 58 bytes.
inline constexpr std::size_t kMaxMessageBytes = 255 * kMaxPayload;

// The one-byte payloads of the host's control frames (count 1, index 1, 'C').
inline constexpr uint8_t kControlContinue = 'F';
inline constexpr uint8_t kControlRetransmit = 'T';
inline constexpr uint8_t kControlStart = 0xA3;

struct Frame {
  uint8_t count = 1;
  uint8_t index = 1;
  uint8_t kind = kKindCommand;
  Bytes payload;

  bool operator==(const Frame&) const = default;
};

uint8_t XorCheck(std::span<const uint8_t> bytes);

// Wire bytes of a frame, or nothing when the frame breaks the layout
// (count 0, index 0 or above count, unknown kind, payload 0 or above 58 bytes).
std::optional<Bytes> EncodeFrame(const Frame& frame);

// Convenience for the reader's answer-code frames: 1B 01 01 43 01 code check.
Bytes EncodeAnswerCode(uint8_t code);

bool IsValidKind(uint8_t kind);

}  // namespace omrsim
