// Review: command texts and files at their edges, multi-frame messages, and a
// serial port without a reader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "api/library.h"
#include "api/system_connector.h"
#include "commands_fixture.h"
#include "pty_peer.h"
#include "transport/serial/serial_port.h"

namespace markdev::test {
namespace {

namespace fs = std::filesystem;

class ReviewCommands : public CommandsTest {};

// The OEM text is everything from position 6 up to, not including, the text's
// first "/". When that first "/" stands before position 6 there is nothing in
// between, so only the opcode 0xBB goes out.
TEST_F(ReviewCommands, OemTextEndsAtTheFirstSlashEvenBeforePositionSix) {
  const struct {
    const char* text;
    Bytes payload;
  } cases[] = {
      {"WOEM/ABC/", {0xBB}},
      {"WOEM/ABC", {0xBB}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    t.sent.clear();
    run(c.text);
    ASSERT_EQ(t.sent.size(), 1u);
    EXPECT_EQ(payloadOf(t.sent[0]), c.payload);
  }
}

class ReviewFilesTest : public CommandsTest {
 protected:
  fs::path dir;

  void SetUp() override {
    CommandsTest::SetUp();
    dir = fs::temp_directory_path() / ("markdev_review_" + std::to_string(::getpid()) + "_" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    answerEveryFrame([](const Bytes& p) { return p == Bytes{0xEF} ? dataFrame({0, 0, 0, 0}) : answer('O'); });
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string write(const std::string& name, const std::string& content) {
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }
};

// One message of several frames: the damaged-answer and resend counters start
// again for every frame sent, and the answer data of all its frames are
// appended back to back from the start of the received data.
TEST(ReviewLink, CountersRestartPerFrameAndAnswerDataAccumulateOverTheMessage) {
  ScriptedTransport t;
  auto link = std::make_unique<Link>();
  link->transport = &t;
  // Frame 1: two damaged answers, then data {1, 2}. Frame 2: two 'T' answers,
  // then data {3}. Frame 3: two damaged answers, then data {4, 5, 6}.
  for (int i = 0; i < 2; ++i) t.queue(damaged(dataFrame({1, 2})));
  t.queue(dataFrame({1, 2}));
  for (int i = 0; i < 2; ++i) t.queue(answer('T'));
  t.queue(dataFrame({3}));
  for (int i = 0; i < 2; ++i) t.queue(damaged(dataFrame({4, 5, 6})));
  t.queue(dataFrame({4, 5, 6}));
  const std::string text(130, 'z');
  ASSERT_TRUE(sendPayload(*link, Bytes(text.begin(), text.end()), 'D', false));
  const Bytes retransmit(kRetransmitRequest.begin(), kRetransmitRequest.end());
  ASSERT_EQ(t.sent.size(), 9u);
  EXPECT_EQ(t.sent[1], retransmit);
  EXPECT_EQ(t.sent[2], retransmit);
  EXPECT_EQ(t.sent[3], t.sent[4]);  // frame 2 resent twice
  EXPECT_EQ(t.sent[3], t.sent[5]);
  EXPECT_EQ(t.sent[5][2], 2);
  EXPECT_EQ(t.sent[6][2], 3);
  EXPECT_EQ(t.sent[7], retransmit);
  EXPECT_EQ(t.sent[8], retransmit);
  EXPECT_EQ(Bytes(link->rxData.begin(), link->rxData.begin() + 7), (Bytes{1, 2, 3, 4, 5, 6, 0}));
}

// Serial port 1 exists, but its reader is switched on late: the first probe
// goes unanswered, and there is no port 2. The first command reports "08" and
// lets go of the port; the next one probes it again and finds the reader.
TEST(ReviewSerial, SilentPortIsReleasedAndProbedAgainByTheNextCommand) {
  PtyPeer late;
  int frames = 0;  // counted on the peer's thread only
  late.responder = [&frames](const PtyPeer::Bytes& f) -> PtyPeer::Bytes {
    if (++frames == 1) return {};
    return f[5] == 0x55 ? dataFrame({0xAA}) : answer('O');
  };
  late.start();
  ::setenv("MARKDEV_COM1", late.path().c_str(), 1);
  ::setenv("MARKDEV_COM2", "/nonexistent/port2", 1);
  {
    SystemConnector connector;
    auto lib = std::make_unique<Library>();
    lib->connector = &connector;
    char buffer[64];
    omrS(*lib, "R step/");
    omrG(*lib, buffer);
    EXPECT_STREQ(buffer, "08");
    EXPECT_TRUE(probePort(late.path()));  // free again
    omrS(*lib, "R step/");
    omrG(*lib, buffer);
    EXPECT_STREQ(buffer, "OK");
    late.stop();
    const Bytes probe{0x1B, 0x01, 0x01, 0x43, 0x01, 0x55, 0x0C};
    EXPECT_EQ(late.received(), (std::vector<Bytes>{probe, probe, frame(1, 1, 'C', {0x86})}));
  }
  ::unsetenv("MARKDEV_COM1");
  ::unsetenv("MARKDEV_COM2");
}

}  // namespace
}  // namespace markdev::test
