#include "link/link.h"

#include <time.h>

#include <algorithm>
#include <cstring>

#include "link/hex_digits.h"

namespace markdev {
namespace {

constexpr int kMaxDamagedAnswers = 3;  // the third damaged answer frame ends the step
constexpr int kMaxResends = 3;         // the third 'T' answer ends the step

// Every transmission starts from a clean receiver: one answer frame is
// expected after each frame the host sends.
void transmit(Link& link, std::span<const uint8_t> bytes) {
  link.rx.reset();
  if (link.transport) link.transport->sendFrame(bytes);
}

void sendTxFrame(Link& link, size_t n) { transmit(link, std::span(link.txFrame.data(), n)); }

// Every exchange step waits here, so a call past its deadline ends here.
char waitFrame(Link& link) {
  if (link.deadline != LinkClock::time_point::max() && linkNow(link) >= link.deadline) return '8';
  if (link.transport) link.transport->waitFrame(link.rx, link.shortWait);
  return link.rx.frameComplete ? link.rx.result : '8';
}

// Copies answer data into rxData at pos; whatever would run past its end is dropped.
void storeAnswerData(Link& link, size_t pos) {
  const size_t n = std::min<size_t>(link.rx.length(), pos < kDataBufferSize ? kDataBufferSize - pos : 0);
  std::memcpy(link.rxData.data() + pos, link.rx.payload(), n);
  link.rxPos = pos + n;
  link.rxDirty = std::max(link.rxDirty, link.rxPos);
}

// Where an answer in data frames has got to: the count its first frame gave
// and the index of the last frame taken (0: none yet).
struct AnswerProgress {
  uint8_t count = 0;
  uint8_t lastIndex = 0;
};

// Takes a good data frame of the answer to the frame just sent. It must be
// the next frame of its answer and fit in rxData; otherwise false, and the
// exchange fails. This bounds every answer by its count (at most 255 frames)
// and all answers of a message by the buffer, whatever the reader sends.
bool takeAnswerFrame(Link& link, AnswerProgress& progress) {
  const uint8_t count = progress.lastIndex == 0 ? link.rx.count() : progress.count;
  if (link.rx.count() != count || link.rx.index() != progress.lastIndex + 1) return false;
  if (link.rx.length() > kDataBufferSize - link.rxPos) return false;
  progress = {count, link.rx.index()};
  storeAnswerData(link, link.rxPos);
  return true;
}

char interpretSingleReply(Link& link) {
  link.rxPos = 0;
  if (link.rx.kind() != kKindData) return static_cast<char>(link.rx.payload()[0]);
  storeAnswerData(link, 0);
  return link.rx.index() == link.rx.count() ? 'O' : 'G';
}

}  // namespace

LinkClock::time_point LinkClock::now() noexcept {
#if defined(CLOCK_MONOTONIC_COARSE)
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
#else
  return time_point(std::chrono::duration_cast<duration>(std::chrono::steady_clock::now().time_since_epoch()));
#endif
}

void clearRxData(Link& link) {
  // Only the part written since the last clear can be non-zero.
  std::memset(link.rxData.data(), 0, link.rxDirty);
  link.rxDirty = 0;
}

bool sendPayload(Link& link, std::span<const uint8_t> text, uint8_t kind, bool hexMode) {
  size_t length = 0;
  if (hexMode) {
    bool fits = true;
    forEachHexPair(text, [&](uint8_t b) {
      fits = length < kDataBufferSize;
      if (fits) link.txData[length++] = b;
      return fits;
    });
    if (!fits) return false;
  } else {
    if (text.size() > kDataBufferSize) return false;
    std::copy(text.begin(), text.end(), link.txData.begin());
    length = text.size();
  }
  // An empty payload goes out as one frame of 58 zero bytes.
  if (length == 0) std::fill_n(link.txData.begin(), kMaxPayloadPerFrame, 0);
  return sendFrames(link, length, kind);
}

bool sendFrames(Link& link, size_t length, uint8_t kind) {
  link.rxPos = 0;
  if (length > kMaxMessageSize) return false;
  const size_t rem = length % kMaxPayloadPerFrame;
  const size_t count = length <= kMaxPayloadPerFrame ? 1 : length / kMaxPayloadPerFrame + (rem != 0);

  for (size_t index = 1; index <= count; ++index) {
    const size_t flen = (index == count && rem != 0) ? rem : kMaxPayloadPerFrame;
    const size_t n = buildFrame(link.txFrame, static_cast<uint8_t>(count), static_cast<uint8_t>(index),
                                kind, std::span(link.txData.data() + (index - 1) * kMaxPayloadPerFrame, flen));
    int naks = 0;
    int resends = 0;
    // A resent frame makes the reader start its answer over: what arrived of
    // the answer before is collected again, not appended twice.
    const size_t answerStart = link.rxPos;
    AnswerProgress answer;
    sendTxFrame(link, n);
    for (;;) {
      const char r = waitFrame(link);
      if (r == '8') return false;
      if (r == 'T') {
        if (++naks >= kMaxDamagedAnswers) return false;
        transmit(link, kRetransmitRequest);
        continue;
      }
      if (link.rx.kind() == kKindData) {
        if (!takeAnswerFrame(link, answer)) return false;
        if (link.rx.index() == link.rx.count()) break;  // the last frame of the answer
        transmit(link, kContinueRequest);
        continue;
      }
      // An answer code: 'T' asks for the same frame again; 'O', 'F', 'G' and
      // any other code end this frame's exchange.
      if (link.rx.payload()[0] == 'T') {
        if (++resends >= kMaxResends) return false;
        link.rxPos = answerStart;
        answer = {};
        sendTxFrame(link, n);
        continue;
      }
      break;
    }
  }
  return true;
}

int sendSingleFrame(Link& link, const uint8_t* text) {
  const uint8_t length = text[4];
  if (length == 0 || length > kMaxPayloadPerFrame) return 0;
  const uint8_t index = text[3] == '1' ? 1 : 2;
  const size_t n = buildFrame(link.txFrame, 2, index, kKindData, std::span(text + 5, length));
  int naks = 0;
  int resends = 0;
  sendTxFrame(link, n);
  for (;;) {
    const char r = waitFrame(link);
    if (r == '8') return 0;
    if (r == 'T') {
      if (++naks >= kMaxDamagedAnswers) return 0;
      transmit(link, kRetransmitRequest);
      continue;
    }
    switch (interpretSingleReply(link)) {
      case 'F': return 2;
      case 'O': return 1;
      case 'T':
        if (++resends >= kMaxResends) return 0;
        sendTxFrame(link, n);
        continue;
      default: return 0;
    }
  }
}

int fetchReply(Link& link, int mode) {
  int naks = 0;
  int restarts = 0;
  for (;;) {
    clearRxData(link);
    link.rx.reset();
    // Block requests exist on USB only; on a serial line the wait just runs out.
    if (link.transport && link.transport->carriesBlockRequests())
      link.transport->sendFrame(mode == 1 ? std::span<const uint8_t>(kStartRequest) : std::span<const uint8_t>(kContinueRequest));
    bool restart = false;
    while (!restart) {
      const char r = waitFrame(link);
      if (r == '8') return 0;
      if (r == 'T') {
        if (++naks >= kMaxDamagedAnswers) return 0;
        transmit(link, kRetransmitRequest);
        continue;
      }
      switch (interpretSingleReply(link)) {
        case 'G': return 2;
        case 'O': return 1;
        case 'T':
          if (++restarts >= kMaxResends) return 0;
          restart = true;
          break;
        default: return 0;
      }
    }
  }
}

}  // namespace markdev
