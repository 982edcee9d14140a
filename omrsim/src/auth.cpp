/*
 * Derives 32-bit answers from a challenge: XOR with a key, then fixed multiplies and right-shift
 * XORs, plus a rotate in VendorAnswer.
 */
#include "auth.h"

namespace omrsim {

uint32_t ComputeAnswer(uint32_t challenge, uint32_t key) {
  uint32_t x = challenge ^ key;
  x *= 0x9E3779B1u;
  x ^= x >> 15;
  x *= 0x85EBCA77u;
  x ^= x >> 13;
  return x;
}

uint32_t VendorAnswer(uint32_t challenge) {
  constexpr uint32_t kVendorKey = 0x5A17C3E5u;
  uint32_t x = challenge ^ kVendorKey;
  x = (x << 7) | (x >> 25);
  x *= 0x2545F491u;
  x ^= x >> 16;
  return x;
}

}  // namespace omrsim
