// Hex mode: only the hexadecimal digits of a text count, two per byte.
#pragma once

#include <cstdint>

namespace markdev {

inline int hexDigitValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Calls emit(byte) for each pair of hexadecimal digits in text, in order;
// other characters are skipped and an odd last digit is dropped. emit returns
// false to stop early.
template <class Text, class Emit>
void forEachHexPair(const Text& text, Emit emit) {
  int high = -1;
  for (auto c : text) {
    const int v = hexDigitValue(static_cast<uint8_t>(c));
    if (v < 0) continue;
    if (high < 0) {
      high = v;
      continue;
    }
    if (!emit(static_cast<uint8_t>(high << 4 | v))) return;
    high = -1;
  }
}

}  // namespace markdev
