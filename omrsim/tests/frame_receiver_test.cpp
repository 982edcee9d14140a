/*
 * Checks the frame encoder and the byte-at-a-time receiver against fixed wire bytes, then the two
 * line front ends built on top of them. EncodeFrame returns an optional that is empty for any
 * frame that breaks the layout. FeedReceiver takes one byte and a ReceiverState that persists
 * across calls, and returns an RxStep; CompletedFrame reads the finished frame out of that state.
 * The serial receiver expects three zero bytes before each frame and the USB receiver one whole
 * frame per transfer, and both count departures in an EventLog.
 */
#include <gtest/gtest.h>

#include "frame.h"
#include "line_receiver.h"
#include "receiver.h"
#include "rng.h"

namespace omrsim {
namespace {

// Wire layout as these bytes show it: 0x1B, count, index, kind, payload length, payload, then one
// check byte, so a one-byte payload makes seven bytes.
TEST(FrameWriter, EncodesTheKnownFrames) {
  EXPECT_EQ(*EncodeFrame(Frame{1, 1, 'C', {0x55}}), (Bytes{0x1B, 0x01, 0x01, 0x43, 0x01, 0x55, 0x0C}));
  EXPECT_EQ(EncodeAnswerCode('F'), (Bytes{0x1B, 0x01, 0x01, 0x43, 0x01, 0x46, 0x1F}));
  EXPECT_EQ(EncodeAnswerCode('T'), (Bytes{0x1B, 0x01, 0x01, 0x43, 0x01, 0x54, 0x0D}));
  EXPECT_EQ(EncodeAnswerCode(0xA3), (Bytes{0x1B, 0x01, 0x01, 0x43, 0x01, 0xA3, 0xFA}));
  EXPECT_EQ(*EncodeFrame(Frame{1, 1, 'D', {0xAA}}), (Bytes{0x1B, 0x01, 0x01, 0x44, 0x01, 0xAA, 0xF4}));
  // 58 payload bytes plus six framing bytes give 64, the largest frame.
  const auto full = EncodeFrame(Frame{3, 2, 'D', Bytes(58, 0x11)});
  ASSERT_TRUE(full);
  EXPECT_EQ(full->size(), 64u);
}

// One case per rule: count 0, index 0, index above count, unknown kind, empty payload, and 59
// bytes, one over the 58 limit.
TEST(FrameWriter, RefusesFramesThatBreakTheLayout) {
  const Frame bad[] = {
      {0, 1, 'D', {1}}, {2, 0, 'D', {1}}, {2, 3, 'D', {1}}, {1, 1, 'X', {1}}, {1, 1, 'D', {}},
      {1, 1, 'D', Bytes(59, 1)},
  };
  for (const Frame& f : bad) EXPECT_FALSE(EncodeFrame(f)) << int(f.count) << "/" << int(f.index);
}

// Returns every step in order so a test can check the last one or a particular one; the state
// carries over between calls, which lets frames follow each other on one receiver.
std::vector<RxStep> FeedAll(ReceiverState& s, const Bytes& bytes) {
  std::vector<RxStep> steps;
  for (uint8_t b : bytes) steps.push_back(FeedReceiver(s, b));
  return steps;
}

TEST(Receiver, TakesAGoodFrameAndFlagsADamagedOne) {
  ReceiverState s;
  // A 0x1B inside the payload must not restart a frame, since the length field already fixes where
  // the frame ends.
  const Bytes wire = *EncodeFrame(Frame{3, 2, 'D', Bytes{1, 2, 3, 0x1B, 0}});
  auto steps = FeedAll(s, wire);
  EXPECT_EQ(steps.back().event, RxEvent::kFrameGood);
  EXPECT_EQ(CompletedFrame(s), (Frame{3, 2, 'D', Bytes{1, 2, 3, 0x1B, 0}}));
  EXPECT_TRUE(s.Idle());

  // The state is reused after the good frame, so this also shows the receiver is ready for the
  // next header after completing one frame.
  Bytes damaged = wire;
  damaged.back() ^= 0x01;
  steps = FeedAll(s, damaged);
  EXPECT_EQ(steps.back().event, RxEvent::kFrameDamaged);
  Bytes damaged_payload = wire;
  // Index 6 is the second payload byte, after the five header bytes.
  damaged_payload[6] ^= 0x40;
  steps = FeedAll(s, damaged_payload);
  EXPECT_EQ(steps.back().event, RxEvent::kFrameDamaged);
}

TEST(Receiver, DropsHeadersThatBreakTheLayoutAndResynchronises) {
  struct Case {
    Bytes header;
    RxLayoutError error;
  };
  // Each header stops at the first byte that breaks the layout, and the receiver must report it at
  // that byte.
  const Case cases[] = {
      {{0x1B, 0x00}, RxLayoutError::kCountZero},
      {{0x1B, 0x02, 0x00}, RxLayoutError::kIndexZero},
      {{0x1B, 0x02, 0x03}, RxLayoutError::kIndexAboveCount},
      {{0x1B, 0x01, 0x01, 'X'}, RxLayoutError::kBadKind},
      {{0x1B, 0x01, 0x01, 'C', 0}, RxLayoutError::kBadLength},
      {{0x1B, 0x01, 0x01, 'C', 59}, RxLayoutError::kBadLength},
  };
  const Bytes good = *EncodeFrame(Frame{1, 1, 'C', {0x55}});
  for (const Case& c : cases) {
    ReceiverState s;
    const auto steps = FeedAll(s, c.header);
    EXPECT_EQ(steps.back().event, RxEvent::kLayoutError);
    EXPECT_EQ(steps.back().error, c.error);
    // A fresh good frame right after the error shows the receiver has resynchronised.
    EXPECT_EQ(FeedAll(s, good).back().event, RxEvent::kFrameGood);
  }
  // The byte that breaks the layout may itself be the start of the next frame.
  ReceiverState s;
  // The third byte, 0x1B, is an index above the count of 2 and so a layout error, but it is also
  // taken as the start of the frame whose remaining bytes follow.
  Bytes stream{0x1B, 0x02, 0x1B};
  stream.insert(stream.end(), good.begin() + 1, good.end());
  const auto steps = FeedAll(s, stream);
  EXPECT_EQ(steps[2].event, RxEvent::kLayoutError);
  EXPECT_EQ(steps.back().event, RxEvent::kFrameGood);
  EXPECT_EQ(CompletedFrame(s).payload, Bytes{0x55});
}

TEST(Receiver, RandomBytesNeverOverrunTheFrame) {
  Rng rng(99);
  ReceiverState s;
  for (int i = 0; i < 200000; ++i) {
    // Bias towards header-looking bytes so long frames happen often.
    const uint8_t b = rng.Between(0, 3) == 0 ? 0x1B : static_cast<uint8_t>(rng.Between(0, 70));
    const RxStep step = FeedReceiver(s, b);
    // filled must never pass kMaxFrameBytes, whatever garbage arrives.
    ASSERT_LE(s.filled, kMaxFrameBytes);
    if (step.event == RxEvent::kFrameGood || step.event == RxEvent::kFrameDamaged) {
      const Frame f = CompletedFrame(s);
      ASSERT_GE(f.payload.size(), 1u);
      ASSERT_LE(f.payload.size(), kMaxPayload);
      ASSERT_LE(f.index, f.count);
    }
  }
}

TEST(SerialLineReceiver, InsistsOnTheThreeByteZeroPreamble) {
  const Bytes frame = *EncodeFrame(Frame{1, 1, 'C', {0x55}});
  struct Case {
    Bytes before;
    uint64_t violations;
  };
  // Only exactly three zeros before the frame count as clean; no preamble, two, four, or a
  // non-zero byte first each log one violation.
  const Case cases[] = {{{0, 0, 0}, 0}, {{}, 1}, {{0, 0}, 1}, {{0, 0, 0, 0}, 1}, {{0x7F, 0, 0, 0}, 1}};
  for (const Case& c : cases) {
    EventLog log;
    SerialLineReceiver rx(log);
    Bytes stream = c.before;
    stream.insert(stream.end(), frame.begin(), frame.end());
    std::optional<ReceivedFrame> got;
    for (uint8_t b : stream)
      if (auto f = rx.Feed(b)) got = f;
    ASSERT_TRUE(got);  // the frame is still taken
    EXPECT_TRUE(got->check_ok);
    if (c.violations == 0) {
      // With the exact preamble, line_bytes covers the 3 zeros plus the 7 frame bytes, 10 in all.
      EXPECT_EQ(got->line_bytes, 3 + frame.size());
    }
    EXPECT_EQ(log.violations(), c.violations) << "preamble " << c.before.size();
  }
}

TEST(UsbTransferReceiver, WantsExactlyOneWholeFramePerTransfer) {
  const Bytes frame = *EncodeFrame(Frame{1, 1, 'C', {0x55}});
  EventLog log;
  UsbTransferReceiver rx(log);
  EXPECT_TRUE(rx.Feed(frame));
  EXPECT_EQ(log.violations(), 0u);

  Bytes with_preamble{0, 0, 0};
  with_preamble.insert(with_preamble.end(), frame.begin(), frame.end());
  EXPECT_TRUE(rx.Feed(with_preamble));
  EXPECT_EQ(log.violations(), 1u);

  Bytes with_filler = frame;
  with_filler.push_back(0);
  EXPECT_TRUE(rx.Feed(with_filler));
  EXPECT_EQ(log.violations(), 2u);

  // A transfer one byte short yields no frame and logs a third violation.
  EXPECT_FALSE(rx.Feed(Bytes(frame.begin(), frame.end() - 1)));
  EXPECT_EQ(log.violations(), 3u);
  // A cut frame does not linger into the next transfer.
  EXPECT_TRUE(rx.Feed(frame));
  EXPECT_EQ(log.violations(), 3u);
}

}  // namespace
}  // namespace omrsim
