#include "fuzz_reader.h"

#include <algorithm>

#include "link/frame.h"
#include "transport/serial/serial_port.h"
#include "transport/usb/usb_transport.h"

namespace fuzz {
namespace {

constexpr uint8_t kContinue = 0x46;
constexpr uint8_t kRetransmit = 0x54;
constexpr uint8_t kBackupStart = 0xA3;
constexpr uint8_t kProbe = 0x55;

// The waits of the real transports.
constexpr int64_t kUsbWaitUs = int64_t{markdev::kUsbTimeoutMs} * 1000;
constexpr int64_t kSerialWaitUs = std::chrono::microseconds(markdev::kFullWait).count();
constexpr int64_t kProbeWaitUs = std::chrono::microseconds(markdev::kShortWait).count();
constexpr int64_t kSerialByteUs = 87;      // 10 bit times at 115200 baud
constexpr int64_t kUsbTransferUs = 1'000;  // one bulk transfer
constexpr int64_t kLate = 10'000'000;      // later than any wait lasts
constexpr int64_t kSlow = -1;              // 1 ms before the wait would end

// Frames a reader answers per input; then it falls silent. The longest
// legitimate exchange, a 64 KiB answer, takes 1,130 frames plus the request's
// own 255: more only repeats what the input has already shown, at the cost of
// the executions a second.
constexpr int kFrameBudget = 2048;

// A frame of the reader: 1B count index kind length payload check, the
// check byte the XOR of every byte before it. The payload comes from `next`.
template <typename Next>
Chunk makeFrame(uint8_t count, uint8_t index, uint8_t kind, size_t length, Next next) {
  Chunk f;
  for (uint8_t b : {uint8_t{0x1B}, count, index, kind, static_cast<uint8_t>(length)}) f.push(b);
  for (size_t i = 0; i < length; ++i) f.push(next());
  f.push(markdev::xorCheck(f.bytes.data(), f.size));
  return f;
}

Chunk code(uint8_t c) { return makeFrame(1, 1, 'C', 1, [c] { return c; }); }

}  // namespace

Chunk FuzzReader::replyFrame(uint8_t count, uint8_t index) {
  return makeFrame(count, index, 'D', 1 + script_.next() % 58, [this] { return script_.next(); });
}

// A frame of any layout: counts, indexes, kinds and lengths out of range, a
// wrong check byte.
Chunk FuzzReader::freeFrame() {
  static constexpr uint8_t kKinds[] = {'C', 'D', 'S', 0};
  const uint8_t count = script_.next();
  const uint8_t index = script_.next();
  uint8_t kind = kKinds[script_.next() % 4];
  if (kind == 0) kind = script_.next();
  Chunk f = makeFrame(count, index, kind, script_.next() % 60, [this] { return script_.next(); });
  if (script_.next() & 1) f.bytes[f.size - 1] ^= 1 + script_.next() % 255;
  return f;
}

// The answer to the last frame of a message (or to a backup's start request).
void FuzzReader::startReply(uint8_t opcode) {
  replyCount_ = 0;
  if (opcode == kProbe) return answer(makeFrame(1, 1, 'D', 1, [] { return uint8_t{0xAA}; }));
  static constexpr uint8_t kCodes[] = {'O', 'F', 'G', 'T', 0x30, 0x16, 'O', 'O'};
  const uint8_t r = script_.next();
  if (r < 96) return answer(code(kCodes[r % 8]));
  uint8_t count = r >= 250 ? 255 : 1 + r % 6;
  if (endless_ == Endless::Cycle && count > 1) count = 255;
  replyIndex_ = 1;
  replyFrames_ = 1;
  if (count > 1) replyCount_ = count;
  answer(replyFrame(count, 1));
}

void FuzzReader::continueReply() {
  if (replyCount_ == 0) return answer(code('O'));
  // A library that goes on asking for one reply beyond what a count byte can
  // announce follows a reply that never ends.
  if (++replyFrames_ > static_cast<int>(markdev::kMaxFramesPerMessage)) __builtin_trap();
  switch (endless_) {
    case Endless::No: ++replyIndex_; break;
    case Endless::Stuck: replyIndex_ = std::min<uint8_t>(replyIndex_ + 1, replyCount_ - 1); break;
    case Endless::Cycle: replyIndex_ = replyIndex_ % 254 + 1; break;
  }
  const uint8_t count = replyCount_;
  if (endless_ == Endless::No && replyIndex_ == replyCount_) replyCount_ = 0;
  answer(replyFrame(count, replyIndex_));
}

void FuzzReader::sendFrame(std::span<const uint8_t> frame) {
  if (frame.size() < 7 || ++framesAnswered_ > kFrameBudget) return;
  const uint8_t count = frame[1];
  const uint8_t index = frame[2];
  const uint8_t first = frame[5];
  const bool control = count == 1 && frame[3] == 'C' && frame[4] == 1;
  if (control && first == kRetransmit) {
    if (lastSent_.size != 0) answer(lastSent_);
    return;
  }

  const uint8_t action = script_.next();
  switch (action % 8) {
    case 2: return;  // silence
    case 5: return answer(code('T'));
    case 6: return answer(freeFrame());
    case 7: {
      Chunk junk;
      for (size_t n = script_.next() % 70; n > 0; --n) junk.push(script_.next());
      return answer(junk);
    }
    default: break;
  }

  const size_t before = queue_.size();
  if (control && first == kContinue)
    continueReply();
  else if (control && first == kBackupStart)
    startReply(kBackupStart);
  else if (index < count)
    answer(code('O'));  // more frames of the message follow
  else
    startReply(first);
  if (queue_.size() == before) return;
  Chunk& reply = queue_.back();
  lastSent_ = reply;
  if (action % 8 == 3) reply.delayUs = action & 8 ? kLate : kSlow;
  if (action % 8 == 4) reply.bytes[reply.size - 1] ^= 0x5A;  // damaged on the way
}

void FuzzReader::waitFrame(markdev::Receiver& rx, bool shortWait) {
  const int64_t limit = usb_ ? kUsbWaitUs : shortWait ? kProbeWaitUs : kSerialWaitUs;
  if (queue_.empty()) {
    FakeClock::nowUs += limit;
    return;
  }
  Chunk& c = queue_.front();
  const int64_t delay = c.delayUs == kSlow ? limit - 1000 : c.delayUs;
  if (delay >= limit) {  // not here before the wait ends
    c.delayUs = delay - limit;
    FakeClock::nowUs += limit;
    return;
  }
  FakeClock::nowUs += delay;
  c.delayUs = 0;
  if (usb_) {
    // One read takes one transfer of up to 64 bytes; the rest of it is lost.
    for (uint8_t b : std::span(c.bytes).first(std::min<size_t>(c.size, 64))) markdev::feedByte(rx, b);
    FakeClock::nowUs += kUsbTransferUs;
    queue_.pop_front();
    return;
  }
  // A serial line delivers until a frame completes; the rest waits in the line.
  const size_t from = c.delivered;
  while (c.delivered < c.size && !rx.frameComplete) markdev::feedByte(rx, c.bytes[c.delivered++]);
  FakeClock::nowUs += static_cast<int64_t>(c.delivered - from) * kSerialByteUs;
  if (c.delivered == c.size) queue_.pop_front();
  if (!rx.frameComplete) FakeClock::nowUs += limit;  // the rest of the wait passes without a frame
}

}  // namespace fuzz
