// Frame layout shared by both directions of the link:
//   1B | count | index | kind | length | payload (length bytes) | check
// The check byte is the XOR of every byte before it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace markdev {

inline constexpr uint8_t kFrameStart = 0x1B;
inline constexpr size_t kFrameOverhead = 6;
inline constexpr size_t kMaxPayloadPerFrame = 58;
inline constexpr size_t kMaxFrameSize = kMaxPayloadPerFrame + kFrameOverhead;  // 64
inline constexpr size_t kMaxFramesPerMessage = 255;
inline constexpr size_t kMaxMessageSize = kMaxFramesPerMessage * kMaxPayloadPerFrame;  // 14790

inline constexpr uint8_t kKindCommand = 'C';
inline constexpr uint8_t kKindData = 'D';
inline constexpr uint8_t kKindStatus = 'S';

using FrameBuffer = std::array<uint8_t, kMaxFrameSize>;

// Fixed 7-byte control frames sent by the host.
inline constexpr std::array<uint8_t, 7> kContinueRequest{0x1B, 0x01, 0x01, 0x43, 0x01, 0x46, 0x1F};
inline constexpr std::array<uint8_t, 7> kRetransmitRequest{0x1B, 0x01, 0x01, 0x43, 0x01, 0x54, 0x0D};
inline constexpr std::array<uint8_t, 7> kStartRequest{0x1B, 0x01, 0x01, 0x43, 0x01, 0xA3, 0xFA};

inline uint8_t xorCheck(const uint8_t* bytes, size_t n) {
  uint8_t x = 0;
  for (size_t i = 0; i < n; ++i) x ^= bytes[i];
  return x;
}

// Writes a whole frame into out (zeroed first) and returns its size, 7 to 64.
// payload must hold 1 to 58 bytes.
inline size_t buildFrame(FrameBuffer& out, uint8_t count, uint8_t index, uint8_t kind,
                         std::span<const uint8_t> payload) {
  out.fill(0);
  out[0] = kFrameStart;
  out[1] = count;
  out[2] = index;
  out[3] = kind;
  out[4] = static_cast<uint8_t>(payload.size());
  for (size_t i = 0; i < payload.size(); ++i) out[5 + i] = payload[i];
  const size_t checkAt = 5 + payload.size();
  out[checkAt] = xorCheck(out.data(), checkAt);
  return checkAt + 1;
}

}  // namespace markdev
