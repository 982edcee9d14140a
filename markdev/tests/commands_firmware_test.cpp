// Firmware backup ("RC") and firmware chunks ("WC").
#include <gtest/gtest.h>

#include "commands_fixture.h"

namespace markdev::test {
namespace {

Bytes asBytes(const std::array<uint8_t, 7>& a) { return Bytes(a.begin(), a.end()); }

TEST_F(CommandsTest, BackupBlocksReportMoreOrLastWithTheirLength) {
  readerSilent();
  t.queue(frame(3, 1, 'D', {1, 2, 3, 4, 5}));
  run("RC 1/");
  EXPECT_EQ(lib.statusText, std::string("GO\x05"));
  EXPECT_EQ(t.sent.back(), asBytes(kStartRequest));
  EXPECT_EQ(lib.link.rxData[4], 5);

  t.queue(frame(3, 3, 'D', {9, 8}));
  run("RC 2/");
  EXPECT_EQ(lib.statusText, std::string("OK\x02"));
  EXPECT_EQ(t.sent.back(), asBytes(kContinueRequest));

  run("RC 2/");  // no answer
  EXPECT_EQ(lib.statusText, "NO");
}

TEST_F(CommandsTest, BackupOverALineWithoutBlockRequestsFails) {
  t.blockRequests = false;
  run("RC 1/");
  EXPECT_EQ(lib.statusText, "NO");
  EXPECT_TRUE(t.sent.empty());
}

// A chunk text as the hosts build it: "WC ", the mark, the length, the data, "/".
std::string chunkText(char mark, const Bytes& data) {
  std::string s = "WC ";
  s.push_back(mark);
  s.push_back(static_cast<char>(data.size()));
  s.append(data.begin(), data.end());
  s.push_back('/');
  return s;
}

TEST_F(CommandsTest, ChunkIsSentIntactAsOneDataFrame) {
  const Bytes data{0x00, 0x01, 0x00, 0x2F};  // NUL bytes inside the chunk
  const std::string text = chunkText('1', data);
  struct Case {
    char answerCode;
    const char* status;
  };
  for (const Case& c : {Case{'F', "GO"}, Case{'O', "OK"}, Case{'X', "NO"}}) {
    SCOPED_TRACE(c.status);
    t.sent.clear();
    answerEveryFrame([code = c.answerCode](const Bytes&) { return answer(static_cast<uint8_t>(code)); });
    run(text);
    EXPECT_EQ(lib.statusText, c.status);
    ASSERT_EQ(t.sent.size(), 1u);
    EXPECT_EQ(t.sent[0], frame(2, 1, 'D', data));
  }

  // Any mark but '1' is the last chunk: index 2 of 2.
  t.sent.clear();
  const std::string last = chunkText('2', {0x41});
  run(last);
  ASSERT_EQ(t.sent.size(), 1u);
  EXPECT_EQ(t.sent[0], frame(2, 2, 'D', {0x41}));
}

TEST_F(CommandsTest, ChunkWithoutAValidLengthSendsNothing) {
  for (size_t length : {0, 59, 255}) {
    SCOPED_TRACE(length);
    std::string text = "WC 1";
    text.push_back(static_cast<char>(length));
    text.append(60, 'x');
    run(text);
    EXPECT_EQ(lib.statusText, "NO");
    EXPECT_TRUE(t.sent.empty());
  }
  // A text that ends before its length byte.
  run("WC 1");
  EXPECT_EQ(lib.statusText, "NO");
  EXPECT_TRUE(t.sent.empty());
}

}  // namespace
}  // namespace markdev::test
