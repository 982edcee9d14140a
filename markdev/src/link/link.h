// Exchanges of the link protocol: payloads cut into frames, answers
// acknowledged, damaged frames requested again, answer data collected.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "link/frame.h"
#include "link/receiver.h"
#include "transport/transport.h"

namespace markdev {

inline constexpr size_t kDataBufferSize = 65536;

// The clock of the per-call limit: monotonic, millisecond-coarse, and cheap
// to read (the limit is counted in seconds).
struct LinkClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<LinkClock>;
  static constexpr bool is_steady = true;
  static time_point now() noexcept;
};

struct Link {
  std::array<uint8_t, kDataBufferSize> txData{};  // payload being sent
  std::array<uint8_t, kDataBufferSize> rxData{};  // answer data, outlives the command
  size_t rxPos = 0;                               // next write position in rxData
  size_t rxDirty = 0;                             // rxData beyond this is known to be zero
  FrameBuffer txFrame{};                          // the frame being sent
  Receiver rx;
  bool shortWait = false;                         // set around the online probe only
  Transport* transport = nullptr;
  // Once past it no wait begins: the exchange fails. No limit when max.
  LinkClock::time_point deadline = LinkClock::time_point::max();
  LinkClock::time_point (*clock)() = nullptr;     // LinkClock::now when null
};

inline LinkClock::time_point linkNow(const Link& link) { return link.clock ? link.clock() : LinkClock::now(); }

// Sends text as one message of the given kind ('C' or 'D'). In hex mode only
// the hexadecimal digits of text count, two per byte (an odd last one is
// dropped). True when every frame was answered. A message of more than 255
// frames is refused: nothing is sent and the result is false.
bool sendPayload(Link& link, std::span<const uint8_t> text, uint8_t kind, bool hexMode);

// Sends the first length bytes of txData as one message (length 0: one frame
// of 58 zero bytes). An answer in data frames must come as frames 1, 2, ...
// of one count, in order, and fit in rxData with what came before it in this
// message; a frame that breaks this ends the exchange with failure.
bool sendFrames(Link& link, size_t length, uint8_t kind);

// Sends the ready data frame carried by a "WC" text (bytes counted from 0:
// byte 3 '1' = index 1 of 2, else index 2 of 2; byte 4 = length 1..58; then
// the data). 0 failure, 1 answer 'O', 2 answer 'F'.
int sendSingleFrame(Link& link, const uint8_t* text);

// Asks for one reply frame of a firmware backup: mode 1 restarts at the first
// block, mode 0 asks for the next. 0 failure, 1 last frame, 2 more follow.
int fetchReply(Link& link, int mode);

void clearRxData(Link& link);

// Bytes of answer data the last sendPayload or sendFrames collected.
inline size_t answerDataLength(const Link& link) { return link.rxPos; }
inline uint8_t replyFirstByte(const Link& link) { return link.rx.payload()[0]; }
inline uint8_t replyLength(const Link& link) { return link.rx.length(); }

}  // namespace markdev
