// The receiver as the pure step function it is: arbitrary bytes, one at a
// time. After every byte its state must describe a frame that fits its
// buffer, and a completed frame must have a layout the link can trust.
#include <cstdint>

#include "link/receiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace markdev;
  Receiver rx;
  // A leading byte chooses where the receiver was reset, as before each
  // transmission of the host.
  const uint8_t resetEvery = size > 0 ? data[0] : 0;
  for (size_t i = 1; i < size; ++i) {
    if (resetEvery != 0 && i % resetEvery == 0) rx.reset();
    feedByte(rx, data[i]);
    if (rx.state < 0 || rx.state > 6) __builtin_trap();
    if (rx.state >= 5 && (rx.length() < 1 || rx.length() > kMaxPayloadPerFrame)) __builtin_trap();
    if (rx.state == 5 && rx.payloadPos >= rx.length()) __builtin_trap();
    if (rx.frameComplete) {
      const bool layout = rx.frame[0] == kFrameStart && rx.count() >= 1 && rx.index() >= 1 &&
                          rx.index() <= rx.count() && rx.length() >= 1 && rx.length() <= kMaxPayloadPerFrame &&
                          (rx.kind() == kKindCommand || rx.kind() == kKindData || rx.kind() == kKindStatus);
      const bool checked = (xorCheck(rx.frame.data(), 5 + rx.length()) == rx.frame[5 + rx.length()]) == (rx.result == 'O');
      if (!layout || !checked || (rx.result != 'O' && rx.result != 'T')) __builtin_trap();
    }
  }
  return 0;
}
