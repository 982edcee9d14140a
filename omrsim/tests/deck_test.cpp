/*
 * Checks the deck parser and the curve and gray-line generators. The tests cover every keyword,
 * reproducible seeded decks, the line and reason of each parse error, zero runs, the shipped deck
 * files, size limits and file error messages.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "deck.h"

namespace omrsim {
namespace {

TEST(Deck, ParsesEveryKeyword) {
  const char* text =
      "# two cards\n"
      "card\n"
      "  status 03   \n"
      "string  A#B \\x41\\\\z  \n"
      "lines 12\n"
      "gray 2 FF 0 10\n"
      "curve 1 flat 10 0\n"
      "curve 2 ramp 5 10 50\n"
      "curve D sine 100 128 100 50\r\n"
      "curve S noise 20 60 70\n"
      "curve 46 points 11 0:10 10:110\n"
      "curve 45 hex 01 02 FF\n"
      "curve * flat 3 9\n"
      "\n"
      "card 16\n";
  auto parsed = ParseDeck(text, 1);
  ASSERT_TRUE(std::holds_alternative<Deck>(parsed)) << std::get<DeckError>(parsed).message;
  const Deck& deck = std::get<Deck>(parsed);
  ASSERT_EQ(deck.cards.size(), 2u);
  const Card& c = deck.cards[0];
  EXPECT_EQ(c.status, 0x03);
  // "string" drops one separating space but keeps the second, keeps '#' inside the text and trims
  // trailing spaces. \x41 becomes 'A' and a doubled backslash becomes one.
  EXPECT_EQ(c.text, " A#B A\\z");
  EXPECT_EQ(c.lines, 12);
  EXPECT_EQ(CardGrayLine(c, 2)[0], 0xFF);
  EXPECT_EQ(CardGrayLine(c, 2)[2], 0x10);
  EXPECT_EQ(CardGrayLine(c, 2)[45], 0);
  EXPECT_EQ(CardCurve(c, 1), Bytes(10, 1));  // a level of 0 is lifted to 1: curves hold no 0
  // "ramp 5 10 50" gives five samples from 10 to 50 in equal steps of 10.
  EXPECT_EQ(CardCurve(c, 2), (Bytes{10, 20, 30, 40, 50}));
  const Bytes d = CardCurve(c, 47);
  ASSERT_EQ(d.size(), 100u);
  EXPECT_EQ(d[0], 128);
  EXPECT_EQ(d[12], 228);  // 128 + 100 * sin(2 pi 12 / 50) = 227.8
  // "noise 20 60 70" keeps every sample between 60 and 70 inclusive.
  for (uint8_t v : CardCurve(c, 48)) {
    EXPECT_GE(v, 60);
    EXPECT_LE(v, 70);
  }
  const Bytes p = CardCurve(c, 46);
  EXPECT_EQ(p.front(), 10);
  // "points 11 0:10 10:110" gives 11 samples; at x = 5 the line from 10 to 110 passes 60.
  EXPECT_EQ(p[5], 60);
  EXPECT_EQ(p.back(), 110);
  EXPECT_EQ(CardCurve(c, 45), (Bytes{1, 2, 0xFF}));
  // The "*" line gives channel 3, which has no curve of its own, three samples of 9, while
  // channels 1 and 2 keep their own curves.
  EXPECT_EQ(CardCurve(c, 3), (Bytes{9, 9, 9}));
  // The argument of "card" is read as hexadecimal, so "card 16" sets status 0x16.
  EXPECT_EQ(deck.cards[1].status, 0x16);
}

TEST(Deck, GeneratedDataAreReproducibleAndPlausible) {
  // The same seed must build the same deck, and a different seed different data.
  const Deck a = DefaultDeck(42), b = DefaultDeck(42), other = DefaultDeck(43);
  ASSERT_GE(a.cards.size(), 2u);
  EXPECT_EQ(CardGrayLine(a.cards[0], 5), CardGrayLine(b.cards[0], 5));
  EXPECT_NE(CardGrayLine(a.cards[0], 5), CardGrayLine(other.cards[0], 5));
  EXPECT_EQ(CardCurve(a.cards[1], 7), CardCurve(b.cards[1], 7));
  // Every generated channel is non-empty, within kMaxCurveSamples and free of zero samples.
  for (int ch = 1; ch <= kAllChannels; ++ch) {
    const Bytes curve = CardCurve(a.cards[0], ch);
    ASSERT_FALSE(curve.empty());
    ASSERT_LE(curve.size(), static_cast<std::size_t>(kMaxCurveSamples));
    EXPECT_TRUE(std::find(curve.begin(), curve.end(), 0) == curve.end()) << ch;
  }
}

TEST(Deck, BadDecksGiveTheLineAndAReason) {
  struct Case {
    const char* text;
    int line;
    const char* reason;
  };
  const Case cases[] = {
      {"", 0, "no card"},
      {"# only a comment\n", 1, "no card"},
      {"status 30\n", 1, "before the first"},
      {"card\nstatus 3G\n", 2, "hexadecimal"},
      {"card\nstatus 100\n", 2, "hexadecimal"},
      {"card 30 31\n", 1, "at most one"},
      {"card\nlines 256\n", 2, "0-255"},
      {"card\nlines -1\n", 2, "0-255"},
      {"card\ngray 0 01\n", 2, "1-255"},
      {"card\ngray 1\n", 2, "levels"},
      {"card\nwhat 1\n", 2, "unknown keyword"},
      {"card\ncurve 49 flat 1 1\n", 2, "channel"},
      {"card\ncurve 1 wave 1 1\n", 2, "unknown curve shape"},
      {"card\ncurve 1 flat 8193 1\n", 2, "1-8192"},
      {"card\ncurve 1 flat 0 1\n", 2, "1-8192"},
      {"card\ncurve 1 flat 10 256\n", 2, "0-255"},
      {"card\ncurve 1 ramp 10 1\n", 2, "takes 3"},
      {"card\ncurve 1 sine 10 1 1 0\n", 2, "period"},
      {"card\ncurve 1 points 10 5:1 5:2\n", 2, "ascend"},
      {"card\ncurve 1 points 10 10:1\n", 2, "x must lie"},
      {"card\ncurve 1 points 10 3\n", 2, "x:y"},
      {"card\ncurve 1 hex\n", 2, "1-8192"},
      {"card\nstring bad \\q\n", 2, "escape"},
      {"card\nstring \\x4\n", 2, "escape"},
      {"card\nzeros 1 5\n", 2, "two sample numbers"},
      {"card\nzeros 49 1 2\n", 2, "channel"},
      {"card\nzeros 1 6 5\n", 2, "not after"},
      {"card\nzeros 1 0 8192\n", 2, "0-8191"},
  };
  // Each bad text must fail, name the expected line and contain the expected reason.
  for (const Case& c : cases) {
    const auto parsed = ParseDeck(c.text, 1);
    ASSERT_TRUE(std::holds_alternative<DeckError>(parsed)) << c.text;
    const DeckError& e = std::get<DeckError>(parsed);
    EXPECT_EQ(e.line, c.line) << c.text;
    EXPECT_NE(e.message.find(c.reason), std::string::npos) << c.text << " -> " << e.message;
  }
}

TEST(Deck, ZeroRunsCutGapsIntoAnyCurve) {
  const char* text =
      "card\n"
      "lines 5\n"
      "curve 1 flat 8192 50\n"
      "curve D hex 05 06 07\n"
      "zeros 1 1 2\n"
      "zeros * 8190 8191\n"  // past the end of a short curve: nothing to cut
      "zeros D 1 1\n";
  auto parsed = ParseDeck(text, 1);
  ASSERT_TRUE(std::holds_alternative<Deck>(parsed)) << std::get<DeckError>(parsed).message;
  const Card& card = std::get<Deck>(parsed).cards[0];
  const Bytes one = CardCurve(card, 1);
  ASSERT_EQ(one.size(), 8192u);
  // Zero runs include both ends: "zeros 1 1 2" clears samples 1 and 2 only.
  EXPECT_EQ((Bytes{one[0], one[1], one[2], one[3]}), (Bytes{50, 0, 0, 50}));
  // "zeros *" applies to every stored curve; on the 8192-sample channel it clears samples 8190 and
  // 8191.
  EXPECT_EQ((Bytes{one[8189], one[8190], one[8191]}), (Bytes{50, 0, 0}));
  // The run on channel D clears the middle byte of the three hex samples.
  EXPECT_EQ(CardCurve(card, 47), (Bytes{5, 0, 7}));
  const Bytes generated = CardCurve(card, 2);  // 24 samples a line, untouched by the runs
  ASSERT_EQ(generated.size(), 5u * 24u);
  EXPECT_TRUE(std::find(generated.begin(), generated.end(), 0) == generated.end());
}

TEST(Deck, ShippedDecksHoldWhatTheirHeadersSay) {
  // OMRSIM_DECKS is the directory of the shipped deck files.
  const auto sheets = LoadDeckFile(OMRSIM_DECKS "/answer-sheets.txt", 1);
  ASSERT_TRUE(std::holds_alternative<Deck>(sheets)) << std::get<DeckError>(sheets).message;
  for (const Card& card : std::get<Deck>(sheets).cards) {
    EXPECT_EQ(card.lines, 60);
    EXPECT_EQ(card.text, std::get<Deck>(sheets).cards[0].text);
  }
  const Card& first = std::get<Deck>(sheets).cards[0];
  for (int channel = 1; channel <= kAllChannels; ++channel) {
    const Bytes curve = CardCurve(first, channel);
    ASSERT_EQ(curve.size(), 8192u) << channel;
    // Every channel of the first answer sheet has a zero at sample 4000 but not at 3999.
    EXPECT_EQ(curve[4000], 0) << channel;
    EXPECT_NE(curve[3999], 0) << channel;
  }

  const auto mixed = LoadDeckFile(OMRSIM_DECKS "/mixed.txt", 1);
  ASSERT_TRUE(std::holds_alternative<Deck>(mixed)) << std::get<DeckError>(mixed).message;
  std::vector<int> lines;
  std::vector<uint8_t> errors;
  for (const Card& card : std::get<Deck>(mixed).cards) {
    // Status 0x30 marks a readable card; every other status is sorted as an error card.
    if (card.status == 0x30) lines.push_back(card.lines);
    else errors.push_back(card.status);
  }
  EXPECT_EQ(lines, (std::vector<int>{5, 33, 60, 120}));
  EXPECT_EQ(errors, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 0x16}));
}

TEST(Deck, LimitsHold) {
  // A 4001-character string is refused.
  std::string long_text = "card\nstring " + std::string(4001, 'x') + "\n";
  EXPECT_TRUE(std::holds_alternative<DeckError>(ParseDeck(long_text, 1)));
  std::string many;
  for (int i = 0; i < 1001; ++i) many += "card\n";
  const auto parsed = ParseDeck(many, 1);
  ASSERT_TRUE(std::holds_alternative<DeckError>(parsed));
  // The 1001st card fails on its own line, so 1000 cards are accepted.
  EXPECT_EQ(std::get<DeckError>(parsed).line, 1001);
}

TEST(Deck, FileErrorsNameTheFile) {
  const auto missing = LoadDeckFile("/nonexistent/deck.txt", 1);
  ASSERT_TRUE(std::holds_alternative<DeckError>(missing));
  EXPECT_EQ(FormatDeckError("/nonexistent/deck.txt", std::get<DeckError>(missing)),
            "/nonexistent/deck.txt: cannot open the file");

  const std::string path = ::testing::TempDir() + "omrsim_deck_test.txt";
  std::ofstream(path) << "card\nlines x\n";
  const auto bad = LoadDeckFile(path, 1);
  ASSERT_TRUE(std::holds_alternative<DeckError>(bad));
  // A parse error is formatted as path:line: message.
  EXPECT_EQ(FormatDeckError(path, std::get<DeckError>(bad)), path + ":2: lines needs a number 0-255");
  std::remove(path.c_str());
}

}  // namespace
}  // namespace omrsim
