#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "format/card_format.h"
#include "format_default_text.h"

namespace markdev {
namespace {

using Bytes = std::vector<uint8_t>;

struct LineCase {
  const char* line;
  Bytes image;
};

// The host's sample statements and the bytes the reader expects for them.
const LineCase kSampleLines[] = {
    {"B/", {0x42, 0xFE}},
    {"G 03 02 02 05/", {0x47, 0x03, 0x02, 0x02, 0x05, 0xFE}},
    {"L 051 23 40/", {0x4C, 0x33, 0x17, 0x28, 0xFE}},
    {"M 001 03 21/", {0x4D, 0x01, 0x03, 0x15, 0xFE}},
    {"D 01 0123456789/", {0x44, 0x01, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0xFE}},
    {"D 02 ABCD/", {0x44, 0x02, 0x41, 0x42, 0x43, 0x44, 0xFE}},
    {"F 050 13 L S 01 09 D/", {0x46, 0x32, 0x0D, 0x4C, 0x53, 0x01, 0x09, 0x44, 0xFE}},
};

// Single statements beyond the sample: ranges, the "+" and "D" rules, skipping.
const LineCase kMoreLines[] = {
    {"T A 001 40/", {0x54, 0x41, 0x01, 0x28, 0xFE}},
    {"L 128 23 40/", {0x4C, 0x80, 0x17, 0x28, 0xFE}},
    {"F 128 13 L S 01 09 D/", {0x46, 0x80, 0x0D, 0x4C, 0x53, 0x01, 0x09, 0x44, 0xFE}},
    {"D 02 ABCD", {0x44, 0x02, 0x41, 0x42, 0x43, 0xFE}},  // the last character is always dropped
    {"D 07 /", {0x44, 0x07, 0xFE}},
    {"+ 3/", {0x2B, 0x03, 0x2E, 0xFE}},
    {"+ 3 A/", {0x2B, 0x03, 0x41, 0xFE}},
    {"P 5/", {0x50, 0x05, 0xFE}},
    {"m 300 007/", {0x6D, 0x2C, 0x07, 0xFE}},  // low 8 bits of 300
    {"B", {0x42, 0xFE}},
    {" \t G 03 02 02 05/ \t", {0x47, 0x03, 0x02, 0x02, 0x05, 0xFE}},
    {"\"G 03 02 02 05/\"", {0x47, 0x03, 0x02, 0x02, 0x05, 0xFE}},
    {"\"  D 01 a\"b\"c/\"", {0x44, 0x01, 'a', 'b', 'c', 0xFE}},  // every quote goes, not only the outer ones
    {"g 03 02 02 05/", {}},                                     // lower-case g is no statement
    {"; a comment", {}},
    {"", {}},
};

TEST(CardFormat, StatementsCompileToTheirBytes) {
  for (std::span<const LineCase> table : {std::span<const LineCase>(kSampleLines), std::span<const LineCase>(kMoreLines)}) {
    for (const LineCase& c : table) {
      SCOPED_TRACE(c.line);
      const CardFormatResult r = compileCardFormat(c.line);
      ASSERT_TRUE(r.ok);
      EXPECT_EQ(r.image, c.image);
    }
  }
}

TEST(CardFormat, FormatErrorsStopAtTheirLine) {
  for (const char* bad : {
           "T A 001 41/",            // mark position above 40
           "L 129 23 40/",           // first number above 128
           "M 300 03 21/",
           "F 129 13 L S 01 09 D/",
           "D 01x0123/",             // no space at position 5
           "D 1/",
           "P x/",
           "P",
           "G 03 02 0x 05/",         // not a number
           "G 03 02 02/",            // too short for its layout
           "L 051 23 4/",
           "F 050 13 L S 01 09/",    // ends before position 20
           "m -30 007/",
           "+ x/",
           "+ 3",
           "+ 3 ",
           "T A 001/",
       }) {
    SCOPED_TRACE(bad);
    const std::string text = std::string("B/\r\n\r\n") + bad + "\r\nB/\r\n";
    const CardFormatResult r = compileCardFormat(text);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.image.empty());
    EXPECT_EQ(r.errorLine, 3u);
  }
}

TEST(CardFormat, LinesEndAtCrLfOrCrLf) {
  Bytes expected;
  for (const LineCase& c : kSampleLines) expected.insert(expected.end(), c.image.begin(), c.image.end());
  for (const char* eol : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(eol));
    std::string text;
    for (const LineCase& c : kSampleLines) text += std::string("\"") + c.line + "\"" + eol;
    const CardFormatResult r = compileCardFormat(text);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.image, expected);
  }
  // CR LF is one line end, LF CR two: the error is on line 2 in both.
  EXPECT_EQ(compileCardFormat("B/\r\nP x/\r\n").errorLine, 2u);
  EXPECT_EQ(compileCardFormat("B/\n\rP x/").errorLine, 3u);
}

TEST(CardFormat, BlankTextGivesAnEmptyImage) {
  for (const char* text : {"", "\r\n\r\n", "  \t\r\n\"\"\n"}) {
    const CardFormatResult r = compileCardFormat(text);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.image.empty());
  }
}

TEST(CardFormat, DefaultFormatCompiles) {
  const CardFormatResult r = compileCardFormat(test::defaultCardFormatText());
  ASSERT_TRUE(r.ok);
  // 2 + 6 + 5 + 5 + 5 + 13 + 7 bytes, then 24 F statements of 9 bytes.
  EXPECT_EQ(r.image.size(), 43u + 24u * 9u);
  EXPECT_EQ(Bytes(r.image.end() - 9, r.image.end()), (Bytes{0x46, 0x06, 0x0B, 'L', 'M', 0x02, 0x05, 'D', 0xFE}));
}

}  // namespace
}  // namespace markdev
