#include <gtest/gtest.h>

#include "commands/command_table.h"
#include "commands_fixture.h"

namespace markdev::test {
namespace {

struct PayloadCase {
  const char* text;
  Bytes payload;
};

// Texts that one 'C' message carries out, with the exact payload.
const PayloadCase kPayloadCases[] = {
    {"I 4/", {0x8F}},
    {"I 4A/", {0x8F}},
    {"I 4B/", {0x8E}},
    {"H 012/", {0x48, 0x0C}},
    {"-/", {0x85}},
    {"R gcv/", {0x7D}},
    {"R scv/", {0x7F}},
    {"R step/", {0x86}},
    {"R sdv/", {0x7A}},
    {"R cvs/", {0x7E}},
    {"R gtv/", {0x9E}},
    {"W stv/", {0x9F, 0x7D, 0x00}},
    {"W stv 60/", {0x9F, 0x3C, 0x00}},
    {"W smv 120 045/", {0x77, 0x78, 0x2D}},
    {"W smv 255 000/", {0x77, 0xFF, 0x00}},
    {"R gmv/", {0x76}},
    {"R gpk/", {0x90}},
    {"W spk 1234abCD/", {0x91, 0x12, 0x34, 0xAB, 0xCD}},
    {"M f/", {0x82}},
    {"M r/", {0x83}},
    {"M o/", {0x80}},
    {"L o/", {0x8D}},
    {"L c/", {0x8C}},
    {"T crt/", {0x75}},
    {"F 07/", {0xFE, 0x07}},
    {"F x/", {0xFE}},      // no hex digit: the opcode alone
    {"F", {0xFE}},         // the field lies past the text's end
    {"G apc/", {0x95}},
    {"W sn 0001E240/", {0x93, 0x00, 0x01, 0xE2, 0x40}},
    {"W sn 0001E/", {0x93, 0x00, 0x01}},  // odd last digit dropped
    {"R sn/", {0x92}},
    {"R fv/", {0xA2}},
    {"v/", {0xB0}},
    {"B/", {0x42}},
    {"WC S/", {0xA4}},
    {"PRO/", {0xA0}},
    {"ROEM/", {0xBA}},
    {"WOEM ABC/def/", {0xBB, 'A', 'B', 'C'}},
    {"WOEM/", {0xBB}},
    {"EWR/", {0x88}},
    {"LWR/", {0x89}},
    // The weekday comes from the clock (Thursday here), not from the text.
    {"Stm 240131235959/", {0x9B, 0x24, 0x01, 0x31, 0x23, 0x59, 0x59, kThursday}},
    {"Rtm/", {0x9C}},
};

TEST_F(CommandsTest, EachTextSendsItsPayloadAsOneCommandMessage) {
  for (const PayloadCase& c : kPayloadCases) {
    SCOPED_TRACE(c.text);
    t.sent.clear();
    lib.statusText = "OK";
    run(c.text);
    ASSERT_EQ(t.sent.size(), 1u);
    EXPECT_EQ(t.sent[0][3], 'C');
    EXPECT_EQ(payloadOf(t.sent[0]), c.payload);
    EXPECT_EQ(lib.statusText, "OK");
  }
}

TEST_F(CommandsTest, AFailedExchangeLeavesTheRowsFailureText) {
  const std::pair<const char*, const char*> cases[] = {
      {"R gcv/", "08"}, {"R scv/", "08"}, {"-/", "08"},   {"M f/", "08"},  {"L c/", "08"},
      {"G apc/", "00"}, {"R sn/", "00"},  {"B/", "00"},   {"WC S/", "00"}, {"PRO/", "00"},
      {"EWR/", "00"},   {"LWR/", "00"},   {"Rtm/", "00"}, {"R A/", "00"},  {"X 01/", "08"},
      {"R m/", "08"},   {"R h/", "08"},   {"R/", "08"},
  };
  readerSilent();
  for (const auto& [text, failure] : cases) {
    SCOPED_TRACE(text);
    lib.statusText = "OK";
    run(text);
    EXPECT_EQ(lib.statusText, failure);
  }
}

TEST_F(CommandsTest, ConsentRowsNeedTheAnswerO) {
  answerEveryFrame([](const Bytes&) { return answer('F'); });
  for (const char* text : {"R scv/", "R step/", "R sdv/", "W spk 01020304/", "T crt/", "F 07/",
                           "W sn 00000001/", "WOEM x/", "Stm 240131235959/"}) {
    SCOPED_TRACE(text);
    lib.statusText = "OK";
    run(text);
    EXPECT_EQ(lib.statusText, "08");
  }
  // A plain row does not look at the answer code.
  run("R cvs/");
  EXPECT_EQ(lib.statusText, "OK");
}

TEST_F(CommandsTest, UnconvertibleDecimalFieldsRejectTheTextAndSendNothing) {
  for (const char* text : {"H 12/", "H/", "H", "H 256/", "H -12/", "X 5/", "X/", "X 4a/", "W stv 6/",
                           "W stv", "W stv x9/", "W smv 120 45/", "W smv 256 000/", "W smv 120/", "W smv"}) {
    SCOPED_TRACE(text);
    leaveInRxData({0x5A});
    lib.statusText = "OK";
    run(text);
    EXPECT_EQ(lib.statusText, "06");
    EXPECT_TRUE(t.sent.empty());
    EXPECT_EQ(lib.link.rxData[0], 0x5A);  // nothing cleared either
  }
}

TEST_F(CommandsTest, DispatchTakesTheFirstMatchingPrefix) {
  const std::pair<const char*, uint8_t> firstOpcode[] = {
      {"/", 0x70},          // any text beginning "/" reads a card
      {"R/x", 0x70},
      {"Stm 000000000000/", 0x9B},  // no space after S: the clock, not a format download
      {"WC S/", 0xA4},      // before the chunk row
      {"I 4A/", 0x8F},
      {"H 001 and more/", 0x48},  // "H" takes every text that begins with it
  };
  for (const auto& [text, opcode] : firstOpcode) {
    SCOPED_TRACE(text);
    t.sent.clear();
    run(text);
    ASSERT_FALSE(t.sent.empty());
    EXPECT_EQ(payloadOf(t.sent[0])[0], opcode);
  }

  // "RC 1/" is no card read: its second character is C.
  t.sent.clear();
  run("RC 1/");
  ASSERT_EQ(t.sent.size(), 1u);
  EXPECT_EQ(Bytes(t.sent[0].begin(), t.sent[0].end()), Bytes(kStartRequest.begin(), kStartRequest.end()));
}

TEST_F(CommandsTest, UnknownTextSendsNothingAndKeepsTheStatus) {
  for (const char* text : {"Z/", "r/", "R x/", "S/", "W/"}) {
    SCOPED_TRACE(text);
    lib.statusText.assign(1, 'U');  // assign(): GCC 12 misreads operator= here at -O2
    run(text);
    EXPECT_TRUE(t.sent.empty());
    EXPECT_EQ(lib.statusText, "U");
  }
}

TEST_F(CommandsTest, PrefixesAreUniqueAndNoneIsHiddenByAnEarlierRow) {
  const auto table = commandTable();
  for (size_t i = 0; i < table.size(); ++i)
    EXPECT_EQ(findCommandRow(table[i].prefix), &table[i]) << table[i].prefix;
}

}  // namespace
}  // namespace markdev::test
