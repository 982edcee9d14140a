// The library proves itself to the reader: the reader hands out a 32-bit
// challenge (opcode 0xEF) and takes the answer back (opcode 0xEE).
#include <array>

#include "commands/dispatch.h"
#include "commands/payload.h"

namespace markdev {
namespace {

constexpr uint8_t kChallengeRequest = 0xEF;
constexpr uint8_t kChallengeAnswer = 0xEE;

}  // namespace

uint32_t computeAnswer(uint32_t challenge, uint32_t key) {
  uint32_t x = challenge ^ key;
  x *= 0x9E3779B1u;
  x ^= x >> 15;
  x *= 0x85EBCA77u;
  x ^= x >> 13;
  return x;
}

bool authExchange(Library& lib) {
  if (!sendOpcode(lib, kChallengeRequest)) return false;
  const auto& rx = lib.link.rxData;
  const uint32_t challenge = uint32_t{rx[0]} << 24 | uint32_t{rx[1]} << 16 | uint32_t{rx[2]} << 8 | rx[3];
  const uint32_t answer = computeAnswer(challenge, lib.authKey);
  const std::array<uint8_t, 5> payload{kChallengeAnswer, static_cast<uint8_t>(answer >> 24),
                                       static_cast<uint8_t>(answer >> 16), static_cast<uint8_t>(answer >> 8),
                                       static_cast<uint8_t>(answer)};
  return sendCommandBytes(lib, payload) && replyFirstByte(lib.link) == 'O';
}

}  // namespace markdev
