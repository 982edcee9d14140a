// Frames, the receiver and the exchange rules, against a scripted reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "link/link.h"
#include "scripted_transport.h"

namespace markdev::test {
namespace {

Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

struct LinkFixture : ::testing::Test {
  ScriptedTransport t;
  std::unique_ptr<Link> link = std::make_unique<Link>();
  void SetUp() override { link->transport = &t; }
  bool send(std::string_view text, uint8_t kind = 'C', bool hex = false) {
    const Bytes b = bytesOf(text);
    return sendPayload(*link, b, kind, hex);
  }
  // The reader accepts every frame with answer code 'O'.
  void acceptAll() {
    t.onSend = [this](const Bytes&) { t.queue(answer('O')); };
  }
};

TEST_F(LinkFixture, ProbeAndCommandFramesAreByteExact) {
  t.queue(dataFrame({0xAA}));
  ASSERT_TRUE(send("U"));
  EXPECT_EQ(t.sent, (std::vector<Bytes>{{0x1B, 0x01, 0x01, 0x43, 0x01, 0x55, 0x0C}}));
  EXPECT_EQ(link->rxData[0], 0xAA);

  t.sent.clear();
  t.queue(answer('O'));
  ASSERT_TRUE(send("\x7D"));
  EXPECT_EQ(t.sent.at(0), (Bytes{0x1B, 0x01, 0x01, 0x43, 0x01, 0x7D, 0x24}));
}

TEST_F(LinkFixture, PayloadsAreCutIntoFramesOf58) {
  const struct {
    size_t length;
    std::vector<size_t> frameLengths;
  } cases[] = {
      {1, {1}}, {57, {57}}, {58, {58}}, {59, {58, 1}}, {116, {58, 58}}, {117, {58, 58, 1}}, {130, {58, 58, 14}},
  };
  for (const auto& c : cases) {
    t.sent.clear();
    acceptAll();
    std::string text(c.length, 'x');
    for (size_t i = 0; i < c.length; ++i) text[i] = static_cast<char>('a' + i % 26);
    ASSERT_TRUE(send(text, 'D')) << c.length;
    ASSERT_EQ(t.sent.size(), c.frameLengths.size()) << c.length;
    size_t offset = 0;
    for (size_t i = 0; i < t.sent.size(); ++i) {
      const Bytes& f = t.sent[i];
      EXPECT_EQ(f[1], c.frameLengths.size());
      EXPECT_EQ(f[2], i + 1);
      EXPECT_EQ(f[3], 'D');
      EXPECT_EQ(f[4], c.frameLengths[i]);
      EXPECT_EQ(f.size(), c.frameLengths[i] + 6);
      EXPECT_EQ(std::string(f.begin() + 5, f.end() - 1), text.substr(offset, c.frameLengths[i]));
      uint8_t x = 0;
      for (size_t k = 0; k + 1 < f.size(); ++k) x ^= f[k];
      EXPECT_EQ(f.back(), x);
      offset += c.frameLengths[i];
    }
  }
}

TEST_F(LinkFixture, EmptyPayloadSendsOneFrameOf58Zeros) {
  acceptAll();
  ASSERT_TRUE(send("previous payload leaves nothing behind", 'C'));
  t.sent.clear();
  ASSERT_TRUE(send("xyz-", 'C', true));  // no hexadecimal digit: length 0
  ASSERT_EQ(t.sent.size(), 1u);
  Bytes expected{0x1B, 0x01, 0x01, 0x43, 58};
  expected.resize(5 + 58, 0);
  expected.push_back(0x1B ^ 0x01 ^ 0x01 ^ 0x43 ^ 58);
  EXPECT_EQ(t.sent[0], expected);
}

TEST_F(LinkFixture, HexModeKeepsDigitPairsOnly) {
  const struct {
    const char* text;
    Bytes payload;
  } cases[] = {{"9f 7D 00", {0x9F, 0x7D, 0x00}}, {"ABC", {0xAB}}, {"G0x1z2", {0x01}}};
  for (const auto& c : cases) {
    t.sent.clear();
    acceptAll();
    ASSERT_TRUE(send(c.text, 'C', true));
    const Bytes& f = t.sent.at(0);
    EXPECT_EQ(Bytes(f.begin() + 5, f.end() - 1), c.payload) << c.text;
  }
}

TEST_F(LinkFixture, MultiFrameAnswerIsAcknowledgedAndCollected) {
  t.queue(frame(3, 1, 'D', {1, 2, 3}));
  t.queue(frame(3, 2, 'D', {4, 5}));
  t.queue(frame(3, 3, 'D', {6}));
  ASSERT_TRUE(send("\x7D"));
  const Bytes cont(kContinueRequest.begin(), kContinueRequest.end());
  ASSERT_EQ(t.sent.size(), 3u);
  EXPECT_EQ(t.sent[1], cont);
  EXPECT_EQ(t.sent[2], cont);
  EXPECT_EQ(Bytes(link->rxData.begin(), link->rxData.begin() + 7), (Bytes{1, 2, 3, 4, 5, 6, 0}));
}

TEST_F(LinkFixture, DamagedAnswersAreRequestedAgainTwicePerFrame) {
  const Bytes retransmit(kRetransmitRequest.begin(), kRetransmitRequest.end());
  // Two damaged copies, then a good one: success after two retransmit requests.
  t.queue(damaged(dataFrame({7})));
  t.queue(damaged(dataFrame({7})));
  t.queue(dataFrame({7}));
  ASSERT_TRUE(send("a"));
  EXPECT_EQ(t.sent.size(), 3u);
  EXPECT_EQ(t.sent[1], retransmit);
  EXPECT_EQ(t.sent[2], retransmit);

  // The third damaged frame ends the exchange.
  t.sent.clear();
  for (int i = 0; i < 3; ++i) t.queue(damaged(dataFrame({7})));
  t.queue(dataFrame({7}));
  EXPECT_FALSE(send("a"));
  EXPECT_EQ(t.sent.size(), 3u);
  t.replies.clear();

  // Damage is counted across all answer frames of one frame sent.
  t.sent.clear();
  t.queue(damaged(frame(2, 1, 'D', {1})));
  t.queue(frame(2, 1, 'D', {1}));
  t.queue(damaged(frame(2, 2, 'D', {2})));
  t.queue(damaged(frame(2, 2, 'D', {2})));
  EXPECT_FALSE(send("a"));
}

TEST_F(LinkFixture, ReaderAnswerTResendsTheSameFrameAtMostTwice) {
  t.queue(answer('T'));
  t.queue(answer('T'));
  t.queue(answer('O'));
  ASSERT_TRUE(send("abc"));
  ASSERT_EQ(t.sent.size(), 3u);
  EXPECT_EQ(t.sent[0], t.sent[1]);
  EXPECT_EQ(t.sent[0], t.sent[2]);

  t.sent.clear();
  for (int i = 0; i < 3; ++i) t.queue(answer('T'));
  EXPECT_FALSE(send("abc"));
  EXPECT_EQ(t.sent.size(), 3u);
}

TEST_F(LinkFixture, ResentFrameCollectsTheRestartedAnswerOnce) {
  // The reader got the continue request damaged and answers 'T': the command
  // goes out again and the reader starts its answer from the first frame.
  t.queue(frame(2, 1, 'D', {1, 2}));
  t.queue(answer('T'));
  t.queue(frame(2, 1, 'D', {1, 2}));
  t.queue(frame(2, 2, 'D', {3}));
  ASSERT_TRUE(send("\x7D"));
  EXPECT_EQ(t.sent[2], t.sent[0]);
  EXPECT_EQ(link->rxPos, 3u);
  EXPECT_EQ(Bytes(link->rxData.begin(), link->rxData.begin() + 4), (Bytes{1, 2, 3, 0}));
}

TEST_F(LinkFixture, AnyOtherAnswerCodeEndsTheFrame) {
  // 'F', 'G' in a command frame, and unknown codes all let the next frame go.
  for (uint8_t code : {uint8_t{'F'}, uint8_t{'G'}, uint8_t{'Z'}, uint8_t{0x00}}) {
    t.sent.clear();
    t.onSend = [this, code](const Bytes&) { t.queue(frame(1, 1, 'S', {code})); };
    EXPECT_TRUE(send(std::string(70, 'q'), 'D')) << int(code);
    EXPECT_EQ(t.sent.size(), 2u) << int(code);
  }
}

TEST_F(LinkFixture, MalformedOrLateFramesAreNotReceived) {
  const Bytes bad[] = {
      {0x1B, 0x00, 0x01, 'D', 1, 5, 0},       // count 0
      {0x1B, 0x01, 0x00, 'D', 1, 5, 0},       // index 0
      {0x1B, 0x01, 0x02, 'D', 1, 5, 0},       // index above count
      {0x1B, 0x01, 0x01, 'X', 1, 5, 0},       // unknown kind
      {0x1B, 0x01, 0x01, 'D', 0, 5, 0},       // length 0
      {0x1B, 0x01, 0x01, 'D', 59, 5, 0},      // length 59
  };
  for (const Bytes& b : bad) {
    t.queue(b);
    EXPECT_FALSE(send("U"));
  }
  // A good frame followed by one more byte in the same read does not count.
  Bytes late = dataFrame({0xAA});
  late.push_back(0x00);
  t.queue(late);
  EXPECT_FALSE(send("U"));
  // Leading noise and zeros are skipped.
  Bytes noisy{0x00, 0x00, 0x55, 0x46};
  const Bytes good = dataFrame({0xAA});
  noisy.insert(noisy.end(), good.begin(), good.end());
  t.queue(noisy);
  EXPECT_TRUE(send("U"));
}

TEST_F(LinkFixture, BackToBackFramesAreEachReceived) {
  Receiver rx;
  const Bytes a = frame(1, 1, 'D', {1, 2, 3, 4});
  const Bytes b = frame(1, 1, 'D', {9});
  for (uint8_t x : a) feedByte(rx, x);
  ASSERT_TRUE(rx.frameComplete);
  for (uint8_t x : b) feedByte(rx, x);
  ASSERT_TRUE(rx.frameComplete);
  EXPECT_EQ(rx.result, 'O');
  EXPECT_EQ(rx.length(), 1);
  EXPECT_EQ(rx.payload()[0], 9);
}

TEST_F(LinkFixture, MessageSizeIsLimitedTo255Frames) {
  acceptAll();
  EXPECT_TRUE(send(std::string(kMaxMessageSize, 'a'), 'D'));
  EXPECT_EQ(t.sent.size(), 255u);
  t.sent.clear();
  EXPECT_FALSE(send(std::string(kMaxMessageSize + 1, 'a'), 'D'));
  EXPECT_TRUE(t.sent.empty());
}

TEST_F(LinkFixture, AnswerFramesMustComeInOrderAndEnd) {
  // The reader's data frames for one frame sent, as (count, index) pairs; each
  // is answered with a continue request until the exchange ends. Frames
  // beyond the listed ones repeat the last pair, as an endless reader would.
  struct Case {
    const char* name;
    std::vector<std::pair<uint8_t, uint8_t>> frames;
    bool ok;
    size_t framesTaken;  // data frames the reader got to send
  };
  const Case cases[] = {
      {"in order", {{3, 1}, {3, 2}, {3, 3}}, true, 3},
      {"index stuck below the count", {{2, 1}, {2, 1}}, false, 2},
      {"index goes back", {{3, 1}, {3, 2}, {3, 1}}, false, 3},
      {"index skips one", {{3, 1}, {3, 3}}, false, 2},
      {"first frame is not the first", {{3, 2}, {3, 3}}, false, 1},
      {"count changes", {{3, 1}, {4, 2}, {4, 3}, {4, 4}}, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.sent.clear();
    size_t next = 0;
    t.onSend = [&](const Bytes&) {
      const auto [count, index] = c.frames[std::min(next++, c.frames.size() - 1)];
      t.queue(frame(count, index, 'D', {index}));
    };
    EXPECT_EQ(send("\x7D"), c.ok);
    EXPECT_EQ(next, c.framesTaken);
  }

  // A count of 255 whose index starts over before reaching it: 254 frames, then failure.
  int sent = 0;
  t.onSend = [&](const Bytes&) {
    t.queue(frame(255, static_cast<uint8_t>(sent % 254 + 1), 'D', {1}));
    ++sent;
  };
  EXPECT_FALSE(send("\x7D"));
  EXPECT_EQ(sent, 255);
}

TEST_F(LinkFixture, AnswersOfOneMessageNeverOverrunTheBuffer) {
  // Every frame of a long message answered by 255 full data frames: the
  // fifth answer would pass the end of the 65,536-byte buffer.
  int index = 0;
  t.onSend = [&](const Bytes& f) {
    if (f[3] == 'D') index = 0;  // a frame of the message (not a continue request) starts a new answer
    ++index;
    t.queue(frame(255, static_cast<uint8_t>(index), 'D', Bytes(58, static_cast<uint8_t>(index))));
  };
  EXPECT_FALSE(send(std::string(10 * 58, 'm'), 'D'));
  // Four whole answers and as many frames of the fifth as fit.
  EXPECT_EQ(link->rxPos, kDataBufferSize / 58 * 58);
}

TEST_F(LinkFixture, NoWaitBeginsPastTheDeadline) {
  // A slow reader: every answer comes 900 ms after the frame, inside its wait,
  // for a message of 255 frames.
  static LinkClock::time_point now;
  now = LinkClock::time_point{};
  link->clock = [] { return now; };
  link->deadline = now + std::chrono::seconds(60);
  t.onSend = [this](const Bytes&) {
    now += std::chrono::milliseconds(900);
    t.queue(answer('O'));
  };
  EXPECT_FALSE(send(std::string(kMaxMessageSize, 'a'), 'D'));
  // The 67th frame goes out at 59.4 s; its answer, due at 60.3 s, is not awaited.
  EXPECT_EQ(t.sent.size(), 67u);
  EXPECT_EQ(t.waits, 66);
}

TEST_F(LinkFixture, SingleFrameResults) {
  auto wc = [](char more, uint8_t len) {
    Bytes text{'W', 'C', ' ', static_cast<uint8_t>(more), len};
    for (uint8_t i = 0; i < len; ++i) text.push_back(i);  // 0x00 data bytes included
    return text;
  };
  const struct {
    char more;
    Bytes reply;
    int result;
    uint8_t index;
  } cases[] = {
      {'1', answer('F'), 2, 1}, {'2', answer('O'), 1, 2}, {'x', answer('G'), 0, 2},
      {'1', frame(2, 1, 'D', {1}), 0, 1}, {'1', frame(1, 1, 'D', {1}), 1, 1},
  };
  for (const auto& c : cases) {
    t.sent.clear();
    t.queue(c.reply);
    const Bytes text = wc(c.more, 58);
    EXPECT_EQ(sendSingleFrame(*link, text.data()), c.result);
    ASSERT_EQ(t.sent.size(), 1u);
    EXPECT_EQ(t.sent[0][1], 2);
    EXPECT_EQ(t.sent[0][2], c.index);
    EXPECT_EQ(t.sent[0][3], 'D');
    EXPECT_EQ(Bytes(t.sent[0].begin() + 5, t.sent[0].end() - 1), Bytes(text.begin() + 5, text.end()));
  }
  // A 'T' answer resends the frame; the third one fails.
  t.sent.clear();
  for (int i = 0; i < 3; ++i) t.queue(answer('T'));
  EXPECT_EQ(sendSingleFrame(*link, wc('1', 3).data()), 0);
  EXPECT_EQ(t.sent.size(), 3u);
  // Lengths that do not fit a frame are refused without sending.
  t.sent.clear();
  EXPECT_EQ(sendSingleFrame(*link, wc('1', 0).data()), 0);
  const Bytes tooLong = wc('1', 59);
  EXPECT_EQ(sendSingleFrame(*link, tooLong.data()), 0);
  EXPECT_TRUE(t.sent.empty());
}

TEST_F(LinkFixture, FetchReplyAsksForBlocks) {
  const Bytes start(kStartRequest.begin(), kStartRequest.end());
  const Bytes cont(kContinueRequest.begin(), kContinueRequest.end());
  link->rxData[40] = 0x77;  // stale data is cleared by every request
  link->rxDirty = 41;
  t.queue(frame(2, 1, 'D', {1, 2, 3}));
  EXPECT_EQ(fetchReply(*link, 1), 2);
  EXPECT_EQ(t.sent.back(), start);
  EXPECT_EQ(replyLength(*link), 3);
  EXPECT_EQ(link->rxData[40], 0);

  t.queue(frame(2, 2, 'D', {4}));
  EXPECT_EQ(fetchReply(*link, 0), 1);
  EXPECT_EQ(t.sent.back(), cont);
  EXPECT_EQ(link->rxData[0], 4);
  EXPECT_EQ(link->rxData[1], 0);

  // A 'T' answer starts the request over; the third one fails.
  t.sent.clear();
  for (int i = 0; i < 3; ++i) t.queue(answer('T'));
  EXPECT_EQ(fetchReply(*link, 1), 0);
  EXPECT_EQ(t.sent, (std::vector<Bytes>{start, start, start}));

  // Without block requests (a serial line) nothing is sent and the wait runs out.
  t.sent.clear();
  t.blockRequests = false;
  EXPECT_EQ(fetchReply(*link, 1), 0);
  EXPECT_TRUE(t.sent.empty());
}

}  // namespace
}  // namespace markdev::test
