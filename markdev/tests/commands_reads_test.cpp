// Card read, gray read and the handlers that report the reader's first data byte.
#include <gtest/gtest.h>

#include "commands_fixture.h"

namespace markdev::test {
namespace {

// Splits the challenge most significant byte first, e.g. 0x12345678 becomes 12 34 56 78, and sends
// it in one data frame.
Bytes challengeOf(uint32_t c) {
  return dataFrame({static_cast<uint8_t>(c >> 24), static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                    static_cast<uint8_t>(c)});
}

class ReadsTest : public CommandsTest {
 protected:
  // The reader answers opcode p with readerStatus, q with the card's text in
  // two data frames, the challenge request with a challenge, the rest with 'O'.
  void readerReportsCard(uint8_t readerStatus, uint32_t challenge = 0x12345678) {
    // The card text comes in two data frames, index 1 of 2 and index 2 of 2. The second is queued
    // only in answer to the continue request 0x46.
    answerEveryFrame([readerStatus, challenge](const Bytes& p) -> Bytes {
      if (p == Bytes{0x70}) return dataFrame({readerStatus});
      if (p == Bytes{0x71}) return frame(2, 1, 'D', {'A', 'B'});
      if (p == Bytes{0x46}) return frame(2, 2, 'D', {'C'});  // the continue request
      if (p == Bytes{0xEF}) return challengeOf(challenge);
      return answer('O');
    });
  }
};

TEST_F(ReadsTest, GoodCardFetchesTheCardsDataIntoRxData) {
  // These six bytes put 0x77 at rxData[5]; the zero checked there afterwards shows the card fetch
  // cleared the buffer.
  leaveInRxData({1, 2, 3, 4, 5, 0x77});  // left over: the second exchange clears it
  readerReportsCard(0x30);
  run("R/");
  EXPECT_EQ(lib.statusText, "OK");
  EXPECT_EQ(sentPayloads(), (std::vector<Bytes>{{0x70}, {0x71}, {0x46}}));
  EXPECT_EQ(std::string(lib.link.rxData.begin(), lib.link.rxData.begin() + 4), std::string("ABC\0", 4));
  EXPECT_EQ(lib.link.rxData[5], 0);
}

TEST_F(ReadsTest, NoCardReadAnswersTheChallenge) {
  // A reader status of 0x16 is reported as the hex text "16" and is followed by the challenge and
  // the answer frame instead of a data fetch.
  readerReportsCard(0x16, 0x12345678);
  run("R/");
  EXPECT_EQ(lib.statusText, "16");
  // 0x554FA585 is the answer to 0x12345678 under the default key.
  EXPECT_EQ(sentPayloads(), (std::vector<Bytes>{{0x70}, {0xEF}, {0xEE, 0x55, 0x4F, 0xA5, 0x85}}));
}

TEST_F(ReadsTest, ReaderErrorIsReportedAndNothingMoreSent) {
  readerReportsCard(0x07);
  run("R/");
  EXPECT_EQ(lib.statusText, "07");
  EXPECT_EQ(sentPayloads(), (std::vector<Bytes>{{0x70}}));
}

TEST_F(ReadsTest, CardReadAnsweredWithoutDataIsAFailureNotAnOldByte) {
  // 0xAA stays at rxData[0]; the reader's data-less 'O' must not let it be read as the card
  // status.
  leaveInRxData({0xAA});  // what the online probe leaves
  answerEveryFrame([](const Bytes&) { return answer('O'); });
  run("R/");
  EXPECT_EQ(lib.statusText, "08");
  EXPECT_EQ(sentPayloads(), (std::vector<Bytes>{{0x70}}));
}

TEST_F(ReadsTest, CardDataThatDoNotArriveAreReportedAsFailure) {
  // The status 0x30 arrives, but 0x71 gets no data frames, so the fetch fails after two frames.
  answerEveryFrame([](const Bytes& p) { return p == Bytes{0x70} ? dataFrame({0x30}) : Bytes{}; });
  run("R/");
  EXPECT_EQ(lib.statusText, "08");
  EXPECT_EQ(sentPayloads(), (std::vector<Bytes>{{0x70}, {0x71}}));
}

TEST_F(ReadsTest, GrayReadReportsTheStatusAndAlwaysStopsTheMotor) {
  // A first byte of 0x30 maps to "OK"; any other byte is reported as two hex digits. The stop
  // frame 0x85 goes out even though the reader answers it with 'F'.
  for (const auto& [first, status] : {std::pair<uint8_t, const char*>{0x30, "OK"}, {0x04, "04"}, {0xAB, "AB"}}) {
    SCOPED_TRACE(status);
    t.sent.clear();
    answerEveryFrame([first](const Bytes& p) { return p == Bytes{0x68} ? dataFrame({first}) : answer('F'); });
    run("R h/");
    EXPECT_EQ(lib.statusText, status);
    EXPECT_EQ(sentPayloads(), (std::vector<Bytes>{{0x68}, {0x85}}));
  }
  // A failed gray read sends nothing more.
  t.sent.clear();
  readerSilent();
  run("R h/");
  EXPECT_EQ(lib.statusText, "08");
  EXPECT_EQ(sentPayloads(), (std::vector<Bytes>{{0x68}}));
}

TEST_F(ReadsTest, FirstDataByteTexts) {
  struct Case {
    const char* text;
    uint8_t first;
    const char* status;
  };
  const Case cases[] = {
      {"R A/", 5, "5"},  {"R A/", 0, "0"},   {"R A/", 200, "200"}, {"X 01/", 0, "00"},
      {"X 47/", 7, "OK"}, {"R m/", 0xAA, "U"}, {"R m/", 0x55, "55"}, {"R m/", 0x0F, "0F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " " << int(c.first));
    // Every frame, whatever its payload, is answered with a one-byte data frame holding the case's
    // first byte.
    answerEveryFrame([first = c.first](const Bytes&) { return dataFrame({first}); });
    run(c.text);
    EXPECT_EQ(lib.statusText, c.status);
  }
}

TEST_F(ReadsTest, ShortAnswerDoesNotReportStaleData) {
  // The reader confirms without data: the cleared buffer gives 0, not old bytes.
  leaveInRxData({0x30});
  // leaveInRxData put 0x30 at rxData[0], and the reader confirms with 'O' without data.
  run("X 01/");
  EXPECT_EQ(lib.statusText, "00");
}

// The short wait is switched on for the probe's own exchange, counted once by the transport, and
// is off again afterwards, whether the reader answers 0xAA ("U") or stays silent ("08").
TEST_F(ReadsTest, OnlineProbeWaitsShortOnlyDuringItsOwnExchange) {
  answerEveryFrame([](const Bytes&) { return dataFrame({0xAA}); });
  onlineProbe(lib);
  EXPECT_EQ(lib.statusText, "U");
  EXPECT_EQ(sentPayloads(), (std::vector<Bytes>{{0x55}}));
  EXPECT_EQ(t.shortWaits, 1);
  EXPECT_FALSE(lib.link.shortWait);

  readerSilent();
  onlineProbe(lib);
  EXPECT_EQ(lib.statusText, "08");
  EXPECT_FALSE(lib.link.shortWait);
}

// The first two values are the ones the exchange tests expect on the link: C98C4136 after 0xEE at
// 305 and 554FA585 at 621.
TEST(ComputeAnswer, MatchesTheAgreedValues) {
  EXPECT_EQ(computeAnswer(0x00000000, 0x4F4D5231), 0xC98C4136u);
  EXPECT_EQ(computeAnswer(0x12345678, 0x4F4D5231), 0x554FA585u);
  EXPECT_EQ(computeAnswer(0xFFFFFFFF, 0x4F4D5231), 0x5A36833Fu);
  EXPECT_EQ(computeAnswer(0xDEADBEEF, 0x00000000), 0x3D0EBD38u);
}

// The exchange succeeds only when the reader answers the answer frame with 'O'. An 'F' or no
// answer at all gives false.
TEST_F(ReadsTest, AuthExchangeNeedsTheReadersConsent) {
  readerReportsCard(0x16, 0);
  EXPECT_TRUE(authExchange(lib));
  EXPECT_EQ(sentPayloads().back(), (Bytes{0xEE, 0xC9, 0x8C, 0x41, 0x36}));

  answerEveryFrame([](const Bytes& p) { return p == Bytes{0xEF} ? challengeOf(0) : answer('F'); });
  EXPECT_FALSE(authExchange(lib));
  readerSilent();
  EXPECT_FALSE(authExchange(lib));
}

}  // namespace
}  // namespace markdev::test
