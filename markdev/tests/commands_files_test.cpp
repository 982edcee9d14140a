// Format download ("S ") and file download ("U ") from files named in the text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "commands_fixture.h"
#include "format_default_text.h"

namespace markdev::test {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder, named from the process id and the test name, so files
// never clash between tests or parallel runs; TearDown removes the folder with everything written
// into it.
class FilesTest : public CommandsTest {
 protected:
  fs::path dir;

  void SetUp() override {
    CommandsTest::SetUp();
    dir = fs::temp_directory_path() /
          ("markdev_files_" + std::to_string(::getpid()) + "_" +
           testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string write(const std::string& name, const std::string& content) {
    const fs::path p = dir / name;
    // Binary mode keeps the CR LF line ends exactly as given. The temporary stream is closed at
    // the end of this statement, so the file is complete before its path is handed back.
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }

  // The reader confirms everything, hands out a challenge for 0xEF.
  void readerAcceptsAll() {
    // Four zero bytes make the challenge 0, whose answer under the default key is C98C4136, so the
    // tests can expect a fixed answer frame; every other payload is confirmed with 'O'.
    answerEveryFrame([](const Bytes& p) { return p == Bytes{0xEF} ? dataFrame({0, 0, 0, 0}) : answer('O'); });
  }

  // Payloads of all 'D' frames sent, joined.
  Bytes sentData() const {
    Bytes out;
    // In a sent frame, byte 3 is the frame kind, byte 4 the payload length and the payload starts
    // at byte 5. Only 'D' frames count, so the opcode, challenge and answer frames are left out of
    // the joined data.
    for (const Bytes& f : t.sent)
      if (f[3] == 'D') out.insert(out.end(), f.begin() + 5, f.begin() + 5 + f[4]);
    return out;
  }
};

// The order on the link is: a 'C' frame with opcode 0x53, the compiled image in one 'D' frame (B/
// gives 42 FE, the G statement 47 03 02 02 05 FE), the challenge request 0xEF, then 0xEE followed
// by the answer's four bytes, most significant first. The accepted status is "0K", with a zero.
TEST_F(FilesTest, FormatDownloadSendsOpcodeImageAndAnswersTheChallenge) {
  const std::string path = write("fmt.txt", "\"B/\"\r\n\"G 03 02 02 05/\"\r\n");
  readerAcceptsAll();
  run("S " + path + "/");
  EXPECT_EQ(lib.statusText, "0K");
  ASSERT_EQ(t.sent.size(), 4u);
  EXPECT_EQ(t.sent[0], frame(1, 1, 'C', {0x53}));
  EXPECT_EQ(t.sent[1], frame(1, 1, 'D', {0x42, 0xFE, 0x47, 0x03, 0x02, 0x02, 0x05, 0xFE}));
  EXPECT_EQ(payloadOf(t.sent[2]), Bytes{0xEF});
  EXPECT_EQ(payloadOf(t.sent[3]), (Bytes{0xEE, 0xC9, 0x8C, 0x41, 0x36}));  // answer to 0 under the default key
}

TEST_F(FilesTest, FormatStatusStaysAcceptedWhateverTheChallengeGives) {
  const std::string path = write("fmt.txt", "B/\n");
  // The answer frame starts with 0xEE, so only that frame is refused with 'F'.
  answerEveryFrame([](const Bytes& p) { return p == Bytes{0xEE} ? answer('F') : answer('O'); });
  run("S " + path + "/");
  EXPECT_EQ(lib.statusText, "0K");
}

// 259 is the compiled size format_test expects for this text: 43 bytes of single statements plus
// 24 F statements of 9 bytes each.
TEST_F(FilesTest, DefaultFormatGoesOutInFrames) {
  const std::string path = write("MemoFormat.txt", defaultCardFormatText());
  readerAcceptsAll();
  run("S " + path + "/");
  EXPECT_EQ(lib.statusText, "0K");
  EXPECT_EQ(sentData().size(), 259u);  // 5 frames: 4 of 58 bytes and one of 27
}

TEST_F(FilesTest, FormatFailures) {
  const std::string badLast = write("bad.txt", "B/\r\nG 03 02 02 05/\r\nT A 001 41/\r\n");
  std::string tooLargeImage;
  for (int i = 0; i < 1500; ++i) tooLargeImage += "D 01 0123456789/\n";  // 13 bytes each: 19,500
  const std::string large = write("large.txt", tooLargeImage);
  const std::string huge = write("huge.txt", std::string((1 << 20) + 1, '\n'));
  struct Case {
    std::string text;
    const char* status;
    std::vector<Bytes> payloads;  // everything sent
  };
  // A file that cannot be read gives "01" and nothing is sent. A compile or size failure gives
  // "06" after the opcode 0x53 has already gone out. badLast fails on its third line, where the
  // mark position 41 is above 40.
  const Case cases[] = {
      {"S " + (dir / "missing.txt").string() + "/", "01", {}},
      {"S /", "01", {}},                      // the empty path
      {"S " + dir.string() + "/", "01", {}},  // a folder cannot be read
      {"S " + badLast + "/", "06", {{0x53}}},
      {"S " + large + "/", "06", {{0x53}}},   // image beyond one message
      {"S " + huge + "/", "06", {{0x53}}},    // file beyond any card format
  };
  readerAcceptsAll();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // sentPayloads reads every recorded frame, so the record is cleared before each case.
    t.sent.clear();
    run(c.text);
    EXPECT_EQ(lib.statusText, c.status);
    EXPECT_EQ(sentPayloads(), c.payloads);
  }
}

// With a silent reader only the opcode frame goes out. Then the opcode is confirmed but the image
// gets no answer: two frames, and still "08".
TEST_F(FilesTest, FormatOpcodeOrImageNotAcknowledged) {
  const std::string path = write("fmt.txt", "B/\n");
  readerSilent();
  run("S " + path + "/");
  EXPECT_EQ(lib.statusText, "08");
  EXPECT_EQ(t.sent.size(), 1u);

  t.sent.clear();
  // An empty reply means answerEveryFrame queues nothing, so the wait after that frame sees no
  // answer.
  answerEveryFrame([](const Bytes& p) { return p == Bytes{0x53} ? answer('O') : Bytes{}; });
  run("S " + path + "/");
  EXPECT_EQ(lib.statusText, "08");
  EXPECT_EQ(t.sent.size(), 2u);
}

// A blank file compiles to an empty image, yet a 'D' frame still follows the opcode.
TEST_F(FilesTest, BlankFormatFileIsHandedOverAllTheSame) {
  const std::string path = write("blank.txt", "\r\n   \r\n");
  readerAcceptsAll();
  run("S " + path + "/");
  EXPECT_EQ(lib.statusText, "0K");
  ASSERT_GE(t.sent.size(), 2u);
  EXPECT_EQ(t.sent[1][3], 'D');
}

TEST_F(FilesTest, FileDownloadSendsTheBytesUnchanged) {
  std::string content;
  // i * 7 wraps in char, e.g. i = 37 gives 259, which becomes 0x03. Together with the zero at i =
  // 0, the file holds bytes that are not text.
  for (int i = 0; i < 100; ++i) content.push_back(static_cast<char>(i * 7));
  const std::string path = write("data.bin", content);
  readerAcceptsAll();
  run("U " + path + "/");
  EXPECT_EQ(lib.statusText, "0K");
  EXPECT_EQ(payloadOf(t.sent[0]), Bytes{0xA5});
  EXPECT_EQ(t.sent.size(), 3u);  // 58 + 42 bytes
  EXPECT_EQ(sentData(), Bytes(content.begin(), content.end()));
}

TEST_F(FilesTest, FileDownloadLimitsAndFailures) {
  // The two files sit exactly at and one past kMaxMessageSize. The longer one is refused only
  // after the 0xA5 opcode has been sent, and the status is "08".
  const std::string fits = write("fits.bin", std::string(kMaxMessageSize, 'a'));
  const std::string tooLong = write("toolong.bin", std::string(kMaxMessageSize + 1, 'a'));
  readerAcceptsAll();

  run("U " + fits + "/");
  EXPECT_EQ(lib.statusText, "0K");
  EXPECT_EQ(sentData().size(), kMaxMessageSize);

  t.sent.clear();
  run("U " + tooLong + "/");
  EXPECT_EQ(lib.statusText, "08");
  EXPECT_EQ(sentPayloads(), (std::vector<Bytes>{{0xA5}}));  // the link refuses the file

  t.sent.clear();
  // A missing file gives "01" before even the opcode is sent.
  run("U " + (dir / "missing").string() + "/");
  EXPECT_EQ(lib.statusText, "01");
  EXPECT_TRUE(t.sent.empty());

  readerSilent();
  run("U " + fits + "/");
  EXPECT_EQ(lib.statusText, "08");
  EXPECT_EQ(t.sent.size(), 1u);
}

}  // namespace
}  // namespace markdev::test
