// The line time of a firmware write over the serial line at 115200 baud:
// what a transfer would take if the software added nothing.
#pragma once

#include <cstddef>

#include "firmware_transfer.h"

namespace e2e {

inline constexpr double kSerialBitsPerByte = 10.0;  // start, 8 data, stop
inline constexpr double kSerialBaud = 115200.0;

// Bytes on the line for a firmware write of size bytes, both directions:
// every host frame has a 3-byte preamble; every answer is a 7-byte control frame.
inline double serialWriteLineBytes(size_t size) {
  constexpr double kPreamble = 3, kAnswer = 7, kOverhead = 6;
  const double command = kPreamble + kOverhead + 1 + kAnswer;  // "PRO/", "WC S/"
  const size_t full = size / kChunkSize;
  const size_t finalData = size % kChunkSize + 1;                // the remainder and '/'
  return 2 * command + full * (kPreamble + kOverhead + kChunkSize + kAnswer) +
         (kPreamble + kOverhead + finalData + kAnswer);
}

inline double serialWriteLineSeconds(size_t size) { return serialWriteLineBytes(size) * kSerialBitsPerByte / kSerialBaud; }

}  // namespace e2e
