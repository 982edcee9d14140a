// Wire tracing: what each level writes, and that secrets stay out of it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "api/library.h"
#include "pipe_partner.h"
#include "scripted_transport.h"
#include "trace/trace.h"

namespace markdev::test {
namespace {

// Runs commands against a scripted reader and captures the trace in memory: open_memstream updates
// text and size on each flush, and text is freed only after fclose in TearDown.
struct TraceFixture : ::testing::Test {
  ScriptedTransport t;
  ScriptedConnector connector{t};
  std::unique_ptr<Library> lib = std::make_unique<Library>();
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  char buffer[1024];

  void SetUp() override {
    lib->connector = &connector;
    // A reader that answers the probe and accepts everything else.
    t.onSend = [this](const Bytes& f) { t.queue(f[5] == 0x55 ? dataFrame({0xAA}) : answer('O')); };
  }
  void TearDown() override {
    std::fclose(out);
    std::free(text);
  }
  // Sets the level, runs each command as omrS then omrG, and flushes so text and size are current;
  // the stream keeps growing, so a later run also returns the earlier runs' output.
  std::string run(int level, std::initializer_list<const char*> commands) {
    setTrace(*lib, Trace{level, out});
    for (const char* c : commands) {
      omrS(*lib, c);
      omrG(*lib, buffer);
    }
    std::fflush(out);
    return std::string(text, size);
  }
};

TEST_F(TraceFixture, OffWritesNothing) {
  EXPECT_EQ(run(0, {"R m/", "R gcv/"}), "");
}

TEST_F(TraceFixture, LevelOneLogsEachCommandWithItsResult) {
  // Without port 1 there is no reader, so the result is code 08 with "(no reader)"; each command
  // line ends with its elapsed time in ms.
  connector.serial1Present = false;
  std::string log = run(1, {"R m/"});
  EXPECT_NE(log.find("markdev: \"R m/\" -> 08 (no reader) ("), std::string::npos) << log;
  connector.serial1Present = true;
  log = run(1, {"R gcv/", "no slash", "r A 001   /"});
  EXPECT_NE(log.find("\"R gcv/\" -> OK ("), std::string::npos) << log;
  EXPECT_NE(log.find("\"no slash\" -> 06 ("), std::string::npos) << log;
  // A reply window is logged by its length and start, here 11 bytes from 1.
  EXPECT_NE(log.find("\"r A 001   /\" -> window of 11 bytes from 1 ("), std::string::npos) << log;
  EXPECT_NE(log.find(" ms)\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("frame"), std::string::npos) << "frames belong to level 2";
}

TEST_F(TraceFixture, LevelTwoLogsFramesBothWaysWithTheirChecks) {
  // The damaged answer is logged with a BAD check, the host then sends a retransmit request (first
  // byte 54), and the good answer that follows is logged as ok.
  t.onSend = [this](const Bytes& f) {
    if (f[5] == 0x55) t.queue(dataFrame({0xAA}));
    else if (t.sent.size() == 2) t.queue(damaged(answer('O')));  // the first answer to R gcv/ is damaged
    else t.queue(answer('O'));
  };
  const std::string log = run(2, {"R gcv/"});
  EXPECT_NE(log.find("> sent frame C 1/1, 1 bytes, first 7D, check 24 ok"), std::string::npos) << log;
  EXPECT_NE(log.find("< got frame C 1/1, 1 bytes, first 4F, check E9 BAD"), std::string::npos) << log;
  EXPECT_NE(log.find("> sent frame C 1/1, 1 bytes, first 54, check 0D ok"), std::string::npos) << log;  // retransmit request
  EXPECT_NE(log.find("< got frame C 1/1, 1 bytes, first 4F, check 16 ok"), std::string::npos) << log;
  // The colon and byte list follow a frame line only from level 3 on.
  EXPECT_EQ(log.find("> sent frame C 1/1, 1 bytes, first 7D, check 24 ok:"), std::string::npos) << "bytes belong to level 3";
}

TEST_F(TraceFixture, AWaitWithoutAnswerIsLogged) {
  // The first run finds the reader; with onSend cleared nothing is queued, so the next command's
  // wait ends with no frame and result 08.
  run(2, {"R m/"});
  t.onSend = nullptr;
  const std::string more = run(2, {"R gcv/"});
  EXPECT_NE(more.find("< no whole frame before the wait ended"), std::string::npos) << more;
  EXPECT_NE(more.find("\"R gcv/\" -> 08 ("), std::string::npos) << more;
}

TEST_F(TraceFixture, LevelThreeShowsTheBytesOfEachFrame) {
  const std::string log = run(3, {"R m/"});
  // Level 3 appends the frame's bytes after a colon: the header 1B 01 01 43 01, payload 55 and
  // check 0C.
  EXPECT_NE(log.find("first 55, check 0C ok: 1B 01 01 43 01 55 0C\n"), std::string::npos) << log;
  EXPECT_NE(log.find("< got frame D 1/1, 1 bytes, first AA, check F4 ok: 1B 01 01 44 01 AA F4\n"), std::string::npos) << log;
}

TEST_F(TraceFixture, SecretsAreMaskedAtEveryLevel) {
  // Secrets must appear neither as text nor as spaced hex: command text shows eight asterisks, and
  // frames keep only their first payload byte (91 or 93) with the rest shown as **.
  const std::string log = run(3, {"W spk 1A2B3C4D/", "W sn 0001E240/"});
  for (const char* secret : {"1A2B3C4D", "1A 2B 3C 4D", "0001E240", "00 01 E2 40"})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in\n" << log;
  EXPECT_NE(log.find("\"W spk ********/\" -> OK"), std::string::npos) << log;
  EXPECT_NE(log.find("\"W sn ********/\" -> OK"), std::string::npos) << log;
  EXPECT_NE(log.find("first 91, check "), std::string::npos) << log;
  EXPECT_NE(log.find("(masked): 1B 01 01 43 05 91 ** ** ** ** "), std::string::npos) << log;
  EXPECT_NE(log.find("(masked): 1B 01 01 43 05 93 ** ** ** ** "), std::string::npos) << log;
}

TEST(Trace, ChallengeAnswerFramesAreMasked) {
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  const uint8_t frame[] = {0x1B, 0x01, 0x01, 0x43, 0x05, 0xEE, 0xDE, 0xAD, 0xBE, 0xEF, 0x00};
  // With the last argument true the frame is masked even at level 3: the first byte EE stays while
  // DE AD must not appear.
  traceFrame(Trace{3, out}, '>', frame, true);
  std::fclose(out);
  const std::string log(text, size);
  std::free(text);
  EXPECT_NE(log.find("first EE"), std::string::npos) << log;
  EXPECT_EQ(log.find("DE AD"), std::string::npos) << log;
}

TEST(Trace, CommandTextsAreLoggedPrintableAndBounded) {
  // Control bytes, the backslash and 7F come out as \xNN; a 300-character text is cut to 200
  // characters plus "...", 203 in all.
  EXPECT_EQ(loggedCommandText(std::string_view("WC 1\x03\x01\\\x7F", 8)), "WC 1\\x03\\x01\\x5C\\x7F");
  const std::string longText(300, 'A');
  const std::string logged = loggedCommandText(longText);
  EXPECT_EQ(logged.size(), 203u);
  EXPECT_TRUE(logged.ends_with("A..."));
}

TEST(Trace, LevelFromTheEnvironmentValue) {
  const struct {
    const char* value;
    int level;
  } cases[] = {{nullptr, 0}, {"", 0}, {"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"9", 3}, {"12", 3},
               {"-1", 0}, {"yes", 0}, {"2x", 0}, {"99999999999999999999", 3}};
  // Only plain digits count: unset, empty, signed or trailing text give 0, and anything above 3,
  // even past the int range, gives 3.
  for (const auto& c : cases) EXPECT_EQ(traceLevelFromText(c.value), c.level) << (c.value ? c.value : "(unset)");
}

TEST(Trace, TraceFileSettingThatCannotBeWrittenFallsBackToStandardError) {
  // A named pipe that nobody reads: opening it for writing must not wait for a reader.
  PipePartner pipe(O_RDONLY);
  ASSERT_FALSE(pipe.path().empty());
  // A FIFO with no reader, a missing directory and a directory: each keeps level 1 but writes to
  // stderr.
  for (const std::string& path : {pipe.path(), std::string("/nonexistent/trace.log"), std::string("/")}) {
    SCOPED_TRACE(path);
    setenv("MARKDEV_DEBUG", "1", 1);
    setenv("MARKDEV_DEBUG_FILE", path.c_str(), 1);
    const Trace trace = traceFromEnvironment();
    EXPECT_EQ(trace.level, 1);
    EXPECT_EQ(trace.out, stderr);
    // Closes the stream if a case opened a file after all, so a failing case leaks nothing.
    if (trace.out && trace.out != stderr) std::fclose(trace.out);
  }
  // A true result from finish() is reported as an open that blocked waiting for a reader.
  EXPECT_FALSE(pipe.finish()) << "the open waited for a reader";
  unsetenv("MARKDEV_DEBUG");
  unsetenv("MARKDEV_DEBUG_FILE");
}

}  // namespace
}  // namespace markdev::test
