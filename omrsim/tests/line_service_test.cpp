// The line service's pacing on a simulated clock: every time is a number
// given to Tick, so nothing here depends on how fast the machine runs.
#include <gtest/gtest.h>

#include <optional>

#include "harness.h"
#include "line_service.h"

namespace omrsim {
namespace {

constexpr uint32_t kBaud = 115200;
constexpr int64_t kArrivedUs = 10'000;  // the probe's last byte is in
// The probe's answer, a data frame of one byte: 7 bytes of 86.8 us each.
constexpr int64_t kAnswerLineUs = 608;

class LineServiceTest : public ::testing::Test {
 protected:
  LineService Service(LinkKind link) { return LineService(model_, faults_, log_, link, kBaud); }
  static ReceivedFrame Probe() { return ReceivedFrame{Frame{1, 1, kKindCommand, {0x55}}, true, 10}; }

  EventLog log_;
  Faults faults_{FaultOptions{}};
  ReaderModel model_{testing::TestConfig(), log_};
};

size_t ByteCount(const std::vector<Bytes>& out) {
  size_t n = 0;
  for (const Bytes& b : out) n += b.size();
  return n;
}

TEST_F(LineServiceTest, SerialAnswerLeavesByteByByteFromTheFramesArrival) {
  // However late the tick that takes the frame, the answer's bytes are due
  // from the moment the frame was in: a late tick releases the bytes whose
  // time has passed together and holds the rest.
  struct Case {
    int64_t tickLateUs;
    size_t releasedAtOnce;
  };
  for (const Case c : {Case{0, 0}, Case{90, 1}, Case{300, 3}, Case{607, 6}, Case{kAnswerLineUs, 7}, Case{4000, 7}}) {
    SCOPED_TRACE(c.tickLateUs);
    LineService service = Service(LinkKind::kSerial);
    service.FrameArrived(Probe(), kArrivedUs);
    EXPECT_TRUE(service.Tick(kArrivedUs - 1).empty());  // not in yet
    size_t released = ByteCount(service.Tick(kArrivedUs + c.tickLateUs));
    EXPECT_EQ(released, c.releasedAtOnce);
    // The rest follows one byte at a time, the last at the end of the line time.
    std::optional<int64_t> last;
    while (auto due = service.NextDueUs()) {
      EXPECT_EQ(ByteCount(service.Tick(*due - 1)), 0u) << "a byte left before its time";
      EXPECT_EQ(ByteCount(service.Tick(*due)), 1u);
      ++released;
      last = due;
    }
    EXPECT_EQ(released, 7u);
    if (last) {
      EXPECT_EQ(*last, kArrivedUs + kAnswerLineUs);
    }
  }
}

TEST_F(LineServiceTest, UsbAnswerIsOneTransferDueAtTheEndOfItsLineTime) {
  for (const int64_t lateUs : {int64_t{0}, int64_t{200}, int64_t{5000}}) {
    SCOPED_TRACE(lateUs);
    LineService service = Service(LinkKind::kUsb);
    service.FrameArrived(Probe(), kArrivedUs);
    const auto out = service.Tick(kArrivedUs + lateUs);
    if (lateUs < kAnswerLineUs) {
      EXPECT_TRUE(out.empty());
      EXPECT_EQ(service.NextDueUs(), kArrivedUs + kAnswerLineUs);
      EXPECT_TRUE(service.Tick(kArrivedUs + kAnswerLineUs - 1).empty());
      const auto later = service.Tick(kArrivedUs + kAnswerLineUs);
      ASSERT_EQ(later.size(), 1u);
      EXPECT_EQ(later[0].size(), 7u);
    } else {
      ASSERT_EQ(out.size(), 1u);
      EXPECT_EQ(out[0].size(), 7u);
    }
  }
}

TEST_F(LineServiceTest, AnswersToFramesInARowShareOneLine) {
  // Two frames in before a late tick: the second answer follows the first on
  // the line, it does not overlap it.
  LineService service = Service(LinkKind::kUsb);
  service.FrameArrived(Probe(), kArrivedUs);
  service.FrameArrived(Probe(), kArrivedUs + 100);
  EXPECT_EQ(service.Tick(kArrivedUs + 2 * kAnswerLineUs - 1).size(), 1u);
  EXPECT_EQ(service.NextDueUs(), kArrivedUs + 2 * kAnswerLineUs);
  EXPECT_EQ(service.Tick(kArrivedUs + 2 * kAnswerLineUs).size(), 1u);
}

}  // namespace
}  // namespace omrsim
