#include "link/receiver.h"

namespace markdev {

void feedByte(Receiver& rx, uint8_t b) {
  rx.frameComplete = false;
  auto framingError = [&rx] { rx.state = 0; };
  switch (rx.state) {
    case 0:
      if (b == kFrameStart) {
        rx.frame[0] = b;
        // A new frame always starts at the first payload position, also when
        // the reader sends several frames without a transmission in between.
        rx.payloadPos = 0;
        rx.state = 1;
      }
      break;
    case 1:
      if (b == 0) return framingError();
      rx.frame[1] = b;
      rx.state = 2;
      break;
    case 2:
      if (b == 0 || b > rx.frame[1]) return framingError();
      rx.frame[2] = b;
      rx.state = 3;
      break;
    case 3:
      if (b != kKindCommand && b != kKindData && b != kKindStatus) return framingError();
      rx.frame[3] = b;
      rx.state = 4;
      break;
    case 4:
      if (b < 1 || b > kMaxPayloadPerFrame) return framingError();
      rx.frame[4] = b;
      rx.state = 5;
      break;
    case 5:
      rx.frame[5 + rx.payloadPos] = b;
      if (rx.payloadPos == rx.frame[4] - 1)
        rx.state = 6;
      else
        ++rx.payloadPos;
      break;
    case 6: {
      const int checkAt = 6 + rx.payloadPos;  // 5 + length
      rx.frame[checkAt] = b;
      rx.result = xorCheck(rx.frame.data(), checkAt) == b ? 'O' : 'T';
      rx.frameComplete = true;
      rx.state = 0;
      break;
    }
    default:
      rx.state = 0;
      break;
  }
}

size_t bytesToComplete(const Receiver& rx) {
  constexpr size_t kShortestFrame = kFrameOverhead + 1;
  switch (rx.state) {
    case 5:  // the payload's rest and the check byte
      return static_cast<size_t>(rx.frame[4] - rx.payloadPos) + 1;
    case 6:
      return 1;
    default:  // states 0 to 4: the header's rest, one payload byte and the check byte
      return kShortestFrame - static_cast<size_t>(rx.state);
  }
}

}  // namespace markdev
