/*
 * Checks the fault injector, both directly and through the Harness. The tests cover seeded
 * corruption rates, corruption of the nth frame, 'T' answers, silence, endless data replies and
 * one-time drop requests. They then check the Pacer's exact line time and how options are parsed
 * and refused.
 */
#include <gtest/gtest.h>

#include "harness.h"
#include "options.h"
#include "pacing.h"

namespace omrsim {
namespace {

using testing::Harness;

// A fresh Faults for each call makes the same options replay the same seeded sequence. Each
// encoded 'O' frame is passed to OnFrameSent, which may change it in place, and the pattern
// records whether it changed.
std::vector<bool> DamagePattern(FaultOptions options, int frames) {
  Faults faults(options);
  std::vector<bool> damaged;
  for (int i = 0; i < frames; ++i) {
    Bytes wire = EncodeAnswerCode('O');
    const Bytes clean = wire;
    faults.OnFrameSent(wire);
    damaged.push_back(wire != clean);
  }
  return damaged;
}

TEST(Faults, CorruptRateIsSeededAndNearTheFraction) {
  FaultOptions options;
  options.corrupt_rate = 0.25;
  options.seed = 11;
  const auto a = DamagePattern(options, 4000);
  EXPECT_EQ(a, DamagePattern(options, 4000));
  options.seed = 12;
  EXPECT_NE(a, DamagePattern(options, 4000));
  const auto hits = std::count(a.begin(), a.end(), true);
  // 4000 frames at 0.25 should damage about 1000; the bounds of 800 to 1200 leave room for chance.
  EXPECT_GT(hits, 800);
  EXPECT_LT(hits, 1200);
}

TEST(Faults, CorruptNthDamagesExactlyThatFrame) {
  FaultOptions options;
  options.corrupt_nth = 3;
  const auto pattern = DamagePattern(options, 6);
  // corrupt_nth counts from 1, so 3 damages the third frame only.
  EXPECT_EQ(pattern, (std::vector<bool>{false, false, true, false, false, false}));
}

TEST(Faults, DamagedReplyFrameComesBackWholeOnRetransmit) {
  FaultOptions options;
  options.corrupt_nth = 1;
  Harness h(testing::TestConfig(), options);
  const auto first = h.Command({0x55});
  ASSERT_EQ(first.size(), 1u);
  // The reply is damaged the first time; the retransmission is sent clean because only frame 1 is
  // faulted.
  EXPECT_FALSE(first[0].check_ok);
  const auto again = h.Retransmit();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_TRUE(again[0].check_ok);
  EXPECT_EQ(again[0].frame.payload, Bytes{0xAA});
}

TEST(Faults, AnswerTOnTheNthReceivedFrameSkipsIt) {
  FaultOptions options;
  options.answer_t_nth = 2;
  Harness h(testing::TestConfig(), options);
  EXPECT_EQ(h.Command({0x55}).size(), 1u);
  // The second received frame is answered 'T' and not carried out; the same command then works.
  EXPECT_EQ(Harness::CodeOf(h.Command({0x86})), 'T');
  EXPECT_FALSE(h.model_.state().sheet_present);  // the command was not carried out
  EXPECT_EQ(Harness::CodeOf(h.Command({0x86})), 'O');
  EXPECT_TRUE(h.model_.state().sheet_present);
}

TEST(Faults, SilentAfterNFramesAnswersNothing) {
  FaultOptions options;
  options.silent_after = 2;
  Harness h(testing::TestConfig(), options);
  EXPECT_EQ(h.Command({0x55}).size(), 1u);
  EXPECT_EQ(h.Command({0x55}).size(), 1u);
  // After two frames the reader answers nothing and carries out nothing, as sheet_present shows.
  EXPECT_TRUE(h.Command({0x55}).empty());
  EXPECT_TRUE(h.Command({0x86}).empty());
  EXPECT_FALSE(h.model_.state().sheet_present);
}

TEST(Faults, SilentFirstNFramesThenAnswers) {
  FaultOptions options;
  options.silent_first = 2;
  Harness h(testing::TestConfig(), options);
  EXPECT_TRUE(h.Command({0x55}).empty());
  EXPECT_TRUE(h.Command({0x86}).empty());
  EXPECT_FALSE(h.model_.state().sheet_present);  // not carried out either
  EXPECT_EQ(h.Command({0x55}).size(), 1u);
  EXPECT_EQ(Harness::CodeOf(h.Command({0x86})), 'O');
}

TEST(Faults, EndlessDataAnswersEveryContinueRequest) {
  struct Case {
    EndlessData mode;
    uint8_t count;
    std::vector<uint8_t> indexes;  // of the first frames sent
  };
  // The calibration values take two frames.
  const Case cases[] = {
      {EndlessData::kStuck, 2, {1, 1, 1, 1}},
      {EndlessData::kCycle, 255, {1, 2, 3, 4}},
  };
  // kStuck keeps sending index 1 of count 2. kCycle sends count 255 with rising indexes. In both
  // modes a one-frame reply still ends, and a continue request after it is refused.
  for (const Case& c : cases) {
    FaultOptions options;
    options.endless_data = c.mode;
    Harness h(testing::TestConfig(), options);
    EXPECT_EQ(h.Command({0x55}).at(0).frame.index, 1);  // one frame: the usual reply, nothing more
    EXPECT_EQ(Harness::CodeOf(h.Continue()), kAnswerRefused);
    auto frames = h.Command({0x7D});
    std::vector<uint8_t> indexes;
    for (size_t i = 0; i < c.indexes.size(); ++i) {
      ASSERT_EQ(frames.size(), 1u);
      EXPECT_EQ(frames[0].frame.count, c.count);
      indexes.push_back(frames[0].frame.index);
      frames = h.Continue();
    }
    EXPECT_EQ(indexes, c.indexes);
  }
  // The cycle never reaches the count: after 254 comes 1 again.
  FaultOptions options;
  options.endless_data = EndlessData::kCycle;
  Harness h(testing::TestConfig(), options);
  auto frames = h.Command({0x7D});
  // 253 continue requests take the index from 1 to 254, and the next one wraps to 1, never
  // reaching 255.
  for (int i = 1; i < 254; ++i) frames = h.Continue();
  EXPECT_EQ(frames.at(0).frame.index, 254);
  EXPECT_EQ(h.Continue().at(0).frame.index, 1);
}

TEST(Faults, DropIsRequestedOnceAfterTheNthSentFrame) {
  FaultOptions options;
  options.drop_after = 2;
  Faults faults(options);
  Bytes wire = EncodeAnswerCode('O');
  faults.OnFrameSent(wire);
  EXPECT_FALSE(faults.TakeDropRequest());
  faults.OnFrameSent(wire);
  EXPECT_TRUE(faults.TakeDropRequest());
  // The request is taken once; frames sent afterwards do not set it again.
  EXPECT_FALSE(faults.TakeDropRequest());
  for (int i = 0; i < 5; ++i) faults.OnFrameSent(wire);
  EXPECT_FALSE(faults.TakeDropRequest());
}

TEST(Pacing, LineTimeIsExactOverManyBytesInBothDirections) {
  // 1000 bytes at 115200 baud take 86805.6 us; rounding each byte to whole
  // microseconds would lose 0.8 ms.
  Pacer pacer(115200);
  int64_t out = 0, in = 0;
  for (int i = 0; i < 1000; ++i) {
    // Every call asks for time 0, so each byte queues behind the one before, and the end time
    // grows by about 86.8 us per byte.
    out = pacer.OutboundBytes(0, 1);
    in = pacer.InboundByte(0);
  }
  EXPECT_NEAR(out, 86806, 1);
  EXPECT_NEAR(in, 86806, 1);
  // A line that stood idle starts again from the present.
  EXPECT_EQ(pacer.OutboundBytes(1'000'000, 12), 1'000'000 + 1042);
  EXPECT_EQ(Pacer(0).OutboundBytes(5, 100), 5);
}

TEST(Options, ParsesValuesAndRejectsBadOnes) {
  std::string error;
  const auto o = ParseOptions({"--serial", "/tmp/x", "--usb", "/tmp/s", "--seed", "9", "--auth-key", "0x01020304",
                               "--corrupt-rate", "0.5", "--card-error", "16", "--silent-after", "0", "--baud",
                               "9600", "--silent-first", "3", "--endless-data", "cycle", "--firmware-version",
                               "1.08.02", "--verbose"},
                              error);
  ASSERT_TRUE(o) << error;
  // --seed sets the model seed and the fault seed together.
  EXPECT_EQ(o->seed, 9u);
  EXPECT_EQ(o->faults.seed, 9u);
  EXPECT_EQ(o->auth_key, 0x01020304u);
  EXPECT_EQ(o->faults.corrupt_rate, 0.5);
  // --card-error is read as hexadecimal, so "16" gives 0x16.
  EXPECT_EQ(o->card_error, 0x16);
  EXPECT_EQ(o->faults.silent_after, 0u);
  EXPECT_EQ(o->faults.silent_first, 3u);
  EXPECT_EQ(o->faults.endless_data, EndlessData::kCycle);
  EXPECT_EQ(o->baud, 9600u);
  EXPECT_EQ(o->firmware_version, "1.08.02");
  EXPECT_TRUE(o->verbose);

  // The refused inputs include a missing value and a rate above 1 or NaN. They also include an
  // out-of-range card error, a negative seed and a malformed key or count. For --chunk-answer only
  // a count of at least 1 with 'O' or 'F' passes.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"--serial"},
      {"--serial", "/tmp/x", "--corrupt-rate", "1.5"},
      {"--serial", "/tmp/x", "--corrupt-rate", "nan"},
      {"--serial", "/tmp/x", "--card-error", "100"},
      {"--serial", "/tmp/x", "--seed", "-1"},
      {"--serial", "/tmp/x", "--auth-key", "xyz"},
      {"--serial", "/tmp/x", "--answer-t", "3x"},
      {"--serial", "/tmp/x", "--chunk-answer", ""},
      {"--serial", "/tmp/x", "--chunk-answer", "3"},
      {"--serial", "/tmp/x", "--chunk-answer", "0:O"},
      {"--serial", "/tmp/x", "--chunk-answer", "3:T"},
      {"--serial", "/tmp/x", "--chunk-answer", "3:OK"},
      {"--serial", "/tmp/x", "--frobnicate", "1"},
      {"--serial", "/tmp/x", "--endless-data", "forever"},
      {"--serial", "/tmp/x", "--firmware-version", ""},
      {"--vendor-answer", "1234567"},
  };
  for (const auto& args : bad) {
    error.clear();
    EXPECT_FALSE(ParseOptions(args, error)) << (args.empty() ? "" : args.back());
    EXPECT_FALSE(error.empty());
  }
  // A vendor answer of eight hex digits is accepted, while seven digits are refused above.
  EXPECT_TRUE(ParseOptions({"--vendor-answer", "DEADBEEF"}, error));
  const auto chunk = ParseOptions({"--usb", "/tmp/s", "--chunk-answer", "12:F"}, error);
  ASSERT_TRUE(chunk) << error;
  EXPECT_EQ(chunk->faults.chunk_answer_nth, 12u);
  EXPECT_EQ(chunk->faults.chunk_answer_code, 'F');
  // store_damage stays unset unless it is given.
  EXPECT_FALSE(chunk->faults.store_damage);
}

}  // namespace
}  // namespace omrsim
