/*
 * Exercises ReaderModel mainly through its Command entry point, comparing replies against fixed
 * expectations: the answer function, the data size or code each opcode gives, texts, settings and
 * calibration read back, what survives PowerCycle, the clock's BCD checks, the vendor unlock, deck
 * cycling, sensor frames, firmware writes and firmware file loading. Each test builds its own
 * model from TestConfig, whose fixed seed and still clocks keep replies repeatable. A state change
 * made by one command is observed through a later read command on the same model.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "auth.h"
#include "firmware_image.h"
#include "harness.h"

namespace omrsim {
namespace {

using testing::TestConfig;

}  // namespace

// Lets googletest print a Reply in failure messages; it sits in omrsim itself rather than the
// unnamed namespace so argument-dependent lookup on Reply finds it.
void PrintTo(const Reply& r, std::ostream* os) {
  if (r.kind == Reply::Kind::kCode) *os << "code '" << char(r.code) << "'";
  else *os << "data of " << r.data.size() << " bytes";
}

namespace {

struct ModelFixture : ::testing::Test {
  EventLog log;
  ReaderModel model{TestConfig(), log};

  // Uses Command's default link, which the text test shows is the serial one, since its model text
  // ends in 'C'.
  Reply Run(Bytes message) { return model.Command(message); }
};

// Fixed expected outputs, including the two-argument form; any change to the computation fails
// these.
TEST(ComputeAnswer, MatchesReferenceValues) {
  EXPECT_EQ(ComputeAnswer(0x12345678), 0x554FA585u);
  EXPECT_EQ(ComputeAnswer(0), 0xC98C4136u);
  EXPECT_EQ(ComputeAnswer(0xDEADBEEF, 0x01020304), 0x6E314D0Au);
}

TEST_F(ModelFixture, AnswersEveryOpcodeWithTheExpectedShape) {
  struct Case {
    Bytes message;
    // A zero data_size selects the code branch below, so the code field matters only then.
    std::size_t data_size;  // 0: a code is expected instead
    uint8_t code;
  };
  // Extra or missing argument bytes change the result: 0x55 followed by a byte gives 'E', and 0xFE
  // gives 'O' only with 0x07. 0x93 and 0xBB give 'N' here because the vendor unlock has not been
  // done.
  const Case cases[] = {
      {{0x55}, 1, 0},          {{0x8F}, 48, 0},          {{0x8E}, 48, 0},
      {{0x7D}, 96, 0},         {{0x9E}, 2, 0},           {{0x76}, 2, 0},
      {{0x90}, 4, 0},          {{0x95}, 4, 0},           {{0x92}, 4, 0},
      {{0x9C}, 6, 0},          {{0xEF}, 4, 0},           {{0x60}, 1, 0},
      {{0x68}, 1, 0},          {{0x7F}, 0, 'O'},         {{0x7E}, 0, 'O'},
      {{0x7A}, 0, 'O'},        {{0x86}, 0, 'O'},         {{0x85}, 0, 'O'},
      {{0x82}, 0, 'O'},        {{0x83}, 0, 'O'},         {{0x80}, 0, 'O'},
      {{0x8D}, 0, 'O'},        {{0x8C}, 0, 'O'},         {{0x75}, 0, 'O'},
      {{0xFE, 0x07}, 0, 'O'},  {{0xFE}, 0, 'E'},         {{0xFE, 0x0A}, 0, 'E'},
      {{0x9F, 0x3C, 0}, 0, 'O'}, {{0x77, 0x78, 0x2D}, 0, 'O'}, {{0x42}, 0, 'O'},
      {{0x88}, 0, 'O'},        {{0x89}, 0, 'O'},         {{0xA0}, 0, 'O'},
      {{0x53}, 0, 'O'},        {{0xA5}, 0, 'O'},         {{0x93, 0, 1, 0xE2, 0x40}, 0, 'N'},
      {{0xBB, 'a'}, 0, 'N'},   {{0x91, 0, 0, 0, 0}, 0, 'N'}, {{0x71}, 0, 'N'},
      {{0x48, 1}, 46, 0},     {{0x78, 49}, 0, 'E'},     {{0x12}, 0, 'E'},
      {{0x55, 0x00}, 0, 'E'},  {{0x9B, 1}, 0, 'E'},
  };
  for (const Case& c : cases) {
    const Reply r = Run(c.message);
    if (c.data_size != 0) {
      EXPECT_EQ(r.kind, Reply::Kind::kData) << std::hex << int(c.message[0]);
      EXPECT_EQ(r.data.size(), c.data_size) << std::hex << int(c.message[0]);
    } else {
      EXPECT_EQ(r, Reply::Code(c.code)) << std::hex << int(c.message[0]);
    }
  }
}

TEST_F(ModelFixture, TextsEndInNulAndTheModelNamesItsInterface) {
  // Without a configured text the last letter names the line that asked.
  EXPECT_EQ(Run({0xB0}).data, Bytes({'O', 'M', 'R', '4', '8', '-', 'S', 'I', 'M', '-', 'C', 0}));
  // The configured-text case below shows that a set model_text replaces the whole default and
  // drops the link letter, keeping only the trailing NUL.
  EXPECT_EQ(model.Command(Bytes{0xB0}, LinkKind::kUsb).data,
            Bytes({'O', 'M', 'R', '4', '8', '-', 'S', 'I', 'M', '-', 'U', 0}));
  ModelConfig named = TestConfig();
  named.model_text = "X9";
  ReaderModel reader(named, log);
  EXPECT_EQ(reader.Command(Bytes{0xB0}, LinkKind::kUsb).data, Bytes({'X', '9', 0}));
  EXPECT_EQ(Run({0xA2}).data.back(), 0);
  EXPECT_EQ(Run({0xBA}).data.back(), 0);
}

TEST_F(ModelFixture, SettingsReadBackAsWritten) {
  EXPECT_EQ(Run({0x77, 0x78, 0x2D}), Reply::Code('O'));
  EXPECT_EQ(Run({0x76}).data, (Bytes{0x78, 0x2D}));
  EXPECT_EQ(Run({0x9F, 60, 0}), Reply::Code('O'));
  EXPECT_EQ(model.state().temperature_limit, 60);

  // 0x7F changes the calibration that 0x7D reads, while 0x7E leaves it unchanged.
  const Bytes before = Run({0x7D}).data;
  Run({0x7F});
  const Bytes calibrated = Run({0x7D}).data;
  EXPECT_NE(calibrated, before);
  Run({0x7E});
  EXPECT_EQ(Run({0x7D}).data, calibrated);
  Run({0x7A});  // double sheet: only the D pair changes
  const Bytes after_d = Run({0x7D}).data;
  // Of the 96 calibration bytes, only bytes 92 and 93 may differ after 0x7A.
  EXPECT_TRUE(std::equal(after_d.begin(), after_d.begin() + 92, calibrated.begin()));
  EXPECT_TRUE(std::equal(after_d.begin() + 94, after_d.end(), calibrated.begin() + 94));
}

TEST_F(ModelFixture, PowerCycleKeepsStoredCalibrationAndForgetsTheRest) {
  const Bytes original = Run({0x7D}).data;
  Run({0x7F});
  EXPECT_NE(Run({0x7D}).data, original);
  // 0x7F alone is lost on power cycle; only calibration stored with 0x7E, and settings written
  // with 0x77, come back afterwards.
  model.PowerCycle();  // not stored: the old values come back
  EXPECT_EQ(Run({0x7D}).data, original);

  Run({0x7F});
  Run({0x7A});
  const Bytes calibrated = Run({0x7D}).data;
  Run({0x7E});
  Run({0x77, 0x78, 0x2D});
  Run({0x53});
  EXPECT_EQ(model.DataMessage(Bytes{0x42, 0xFE}), Reply::Code('O'));
  model.PowerCycle();
  EXPECT_EQ(Run({0x7D}).data, calibrated);
  EXPECT_EQ(Run({0x76}).data, (Bytes{0x78, 0x2D}));
  // A format sent through DataMessage is lost, so 0x70 again reports 0x01, the status it gives
  // without a format.
  EXPECT_EQ(Run({0x70}).data, Bytes{0x01});  // the card format was not kept
}

TEST_F(ModelFixture, ClockKeepsTheOffsetItWasSetTo) {
  // The host clock of the fixture stands still at 1'700'000'000 s.
  EXPECT_EQ(Run({0x9B, 0x24, 0x01, 0x31, 0x23, 0x59, 0x59, 4}), Reply::Code('O'));
  // The read returns the six date and time bytes as set, without the trailing weekday byte.
  EXPECT_EQ(Run({0x9C}).data, (Bytes{0x24, 0x01, 0x31, 0x23, 0x59, 0x59}));
  const Bytes bad[] = {
      {0x9B, 0x24, 0x13, 0x01, 0, 0, 0, 1},     // month 13
      {0x9B, 0x23, 0x02, 0x29, 0, 0, 0, 1},     // 29 February 2023
      {0x9B, 0x24, 0x01, 0x01, 0x24, 0, 0, 1},  // hour 24
      {0x9B, 0x24, 0x01, 0x1A, 0, 0, 0, 1},     // not BCD
      {0x9B, 0x24, 0x01, 0x01, 0, 0, 0, 8},     // weekday 8
  };
  for (const Bytes& b : bad) EXPECT_EQ(Run(b), Reply::Code('N'));
  // 2024 is a leap year, so 29 February passes where the 2023 date above fails.
  EXPECT_EQ(Run({0x9B, 0x24, 0x02, 0x29, 0, 0, 0, 5}), Reply::Code('O'));  // leap day
}

TEST_F(ModelFixture, VendorSettingsNeedTheUnlock) {
  EXPECT_EQ(Run({0x93, 0, 1, 0xE2, 0x40}), Reply::Code('N'));
  const Bytes c = Run({0x90}).data;
  // Big-endian assembly: challenge bytes 12 34 56 78 give 0x12345678, and the answer is split back
  // into bytes in the same order.
  const uint32_t challenge = uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | c[3];
  const uint32_t a = VendorAnswer(challenge);
  const Bytes answer{0x91, uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a)};
  EXPECT_EQ(Run(answer), Reply::Code('O'));
  EXPECT_EQ(Run({0x93, 0, 1, 0xE2, 0x40}), Reply::Code('O'));
  EXPECT_EQ(Run({0x92}).data, (Bytes{0, 1, 0xE2, 0x40}));
  EXPECT_EQ(Run({0xBB, 'A', 'C', 'M'}), Reply::Code('O'));
  EXPECT_EQ(Run({0xBA}).data, (Bytes{'A', 'C', 'M', 0}));
  // The challenge stays the same, so the hosts' re-submit after a serial write passes.
  EXPECT_EQ(Run({0x90}).data, c);
  EXPECT_EQ(Run(answer), Reply::Code('O'));
  // A wrong answer locks again.
  EXPECT_EQ(Run({0x91, 0, 0, 0, 0}), Reply::Code('N'));
  EXPECT_EQ(Run({0x93, 0, 0, 0, 1}), Reply::Code('N'));
}

TEST(ModelCards, CounterGrowsWithSheetsAndCardErrorOverrides) {
  EventLog log;
  ModelConfig config = TestConfig();
  // card_error overrides every status 0x70 returns, and sheets still count, so two reads leave the
  // counter at 2 while 0x71 is refused.
  config.card_error = 0x07;
  ReaderModel model(config, log);
  EXPECT_EQ(model.Command(Bytes{0x70}).data, Bytes{0x07});
  EXPECT_EQ(model.Command(Bytes{0x70}).data, Bytes{0x07});
  EXPECT_EQ(model.Command(Bytes{0x95}).data, (Bytes{0, 0, 0, 2}));
  EXPECT_EQ(model.Command(Bytes{0x71}), Reply::Code('N'));

  ReaderModel plain(TestConfig(), log);
  plain.Command(Bytes{0x70});  // no format: status 01, no sheet
  EXPECT_EQ(plain.Command(Bytes{0x95}).data, (Bytes{0, 0, 0, 0}));
}

TEST(ModelCards, DeckCyclesAndGrayDataBelongToTheLastCard) {
  EventLog log;
  ModelConfig config = TestConfig();
  // std::get throws if ParseDeck returned an error instead of a Deck, which fails the test early.
  config.deck = std::get<Deck>(ParseDeck(
      "card 30\nstring one\nlines 2\ngray 1 01 02 03\n"
      "card 03\n"
      "card 30\nstring three\nlines 4\n",
      5));
  ReaderModel model(config, log);
  // Set directly so the card commands answer without first loading a format or doing the unlock.
  model.mutable_state().format_loaded = true;
  model.mutable_state().auth_ok = true;
  const uint8_t expected[] = {0x30, 0x03, 0x30, 0x30};
  // The fourth read returns the first card again, so the deck cycles; the middle card has no text
  // to check.
  const char* texts[] = {"one", nullptr, "three", "one"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(model.Command(Bytes{0x70}).data, Bytes{expected[i]}) << i;
    if (texts[i]) {
      const Bytes t = model.Command(Bytes{0x71}).data;
      // The trailing NUL is dropped before comparing.
      EXPECT_EQ(std::string(t.begin(), t.end() - 1), texts[i]) << i;
    }
  }
  // The last good card is "one" again: 2 lines, line 1 as written.
  EXPECT_EQ(model.Command(Bytes{0x60}).data, Bytes{2});
  const Bytes line1 = model.Command(Bytes{0x48, 1}).data;
  ASSERT_EQ(line1.size(), 46u);
  EXPECT_EQ(line1[0], 1);
  EXPECT_EQ(line1[2], 3);
  EXPECT_EQ(line1[3], 0);
  EXPECT_EQ(model.Command(Bytes{0x48, 3}), Reply::Code('N'));
  const Bytes curve = model.Command(Bytes{0x78, 47}).data;
  EXPECT_FALSE(curve.empty());
  EXPECT_TRUE(std::find(curve.begin(), curve.end(), 0) == curve.end());
}

TEST(ModelCards, CurveBeforeAnyCardIsASingleZero) {
  EventLog log;
  ReaderModel model(TestConfig(), log);
  // With no card read yet there is one zero byte of curve data and zero lines.
  EXPECT_EQ(model.Command(Bytes{0x78, 1}).data, Bytes{0});
  EXPECT_EQ(model.Command(Bytes{0x60}).data, Bytes{0});
}

TEST(ModelSensors, DoubleSheetChannelShowsWhetherASheetIsIn) {
  EventLog log;
  ReaderModel model(TestConfig(), log);
  // Byte 46 of the 48-byte sensor frame is the channel checked here: above 240 without a sheet,
  // 240 or less with one.
  EXPECT_GT(model.Command(Bytes{0x8F}).data[46], 240);
  model.Command(Bytes{0x86});  // step feed pulls a sheet in
  EXPECT_LE(model.Command(Bytes{0x8F}).data[46], 240);
  model.Command(Bytes{0x80});  // the feed throws it out
  EXPECT_GT(model.Command(Bytes{0x8E}).data[46], 240);
  model.Command(Bytes{0x8C});
  // After 0x8C every sensor byte reads zero.
  EXPECT_EQ(model.Command(Bytes{0x8F}).data, Bytes(48, 0));
}

TEST(ModelSensors, TemperatureUsesWholeDegreesAndThirtySecondSteps) {
  Rng rng(3);
  // 7-second steps over ten minutes with a fixed seed, so the whole range of readings is sampled
  // repeatably.
  for (int64_t ms = 0; ms < 600000; ms += 7000) {
    const Bytes t = TemperatureBytes(ms, rng);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_GE(t[0], 24);
    EXPECT_LE(t[0], 28);
    // The low three bits of the second byte stay clear.
    EXPECT_EQ(t[1] & 0x07, 0);
  }
}

TEST(ModelFirmware, LastChunkMustCloseWithSlashAndImageHasALimit) {
  EventLog log;
  ReaderModel model(TestConfig(), log);
  model.Command(Bytes{0xA0});
  model.Command(Bytes{0xA4});
  // The chunk flagged as last is accepted and installs {1,2,3}, but the log records one violation
  // for it.
  EXPECT_EQ(model.FirmwareChunk(true, Bytes{1, 2, 3}), Reply::Code('O'));
  EXPECT_EQ(model.Firmware(), (Bytes{1, 2, 3}));
  EXPECT_EQ(log.violations(), 1u);

  model.Command(Bytes{0xA0});
  model.Command(Bytes{0xA4});
  Reply r = Reply::Code('F');
  std::size_t chunks = 0;
  // The 5000-chunk cap ends the loop if the limit is never reached.
  while (r == Reply::Code('F') && chunks < 5000) {
    r = model.FirmwareChunk(false, Bytes(58, 0x5A));
    ++chunks;
  }
  EXPECT_EQ(r, Reply::Code('N'));
  // 262144 / 58 = 4519 full chunks make 262102 bytes; the 4520th would bring it to 262160, past
  // the limit, and is the one answered 'N'.
  EXPECT_EQ(chunks, 262144 / 58 + 1);
  EXPECT_EQ(model.Firmware(), (Bytes{1, 2, 3}));  // the old image stays
  EXPECT_FALSE(model.FirmwareWriteOpen());
}

}  // namespace
}  // namespace omrsim

namespace omrsim {
namespace {

// Bounds are checked at both edges: 0 and 262145 bytes fail with a message, while 1 and 262144
// load at their exact size.
TEST(FirmwareFile, SizeMustBeOneTo262144Bytes) {
  const std::string path = ::testing::TempDir() + "omrsim_fw_test.bin";
  struct Case {
    std::size_t size;
    bool ok;
  };
  for (const Case c : {Case{0, false}, Case{1, true}, Case{262144, true}, Case{262145, false}}) {
    {
      // The inner scope closes the stream so the file is complete before LoadFirmwareImage reads
      // it.
      std::ofstream out(path, std::ios::binary);
      const std::string bytes(c.size, '\x5A');
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string error;
    const auto image = LoadFirmwareImage(path, error);
    EXPECT_EQ(image.has_value(), c.ok) << c.size;
    if (image) {
      EXPECT_EQ(image->size(), c.size);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
  std::remove(path.c_str());
  std::string error;
  EXPECT_FALSE(LoadFirmwareImage("/nonexistent/fw.bin", error));
  // The default image is the same for the same argument and is 65536 bytes long.
  EXPECT_EQ(DefaultFirmwareImage(4), DefaultFirmwareImage(4));
  EXPECT_EQ(DefaultFirmwareImage(4).size(), 65536u);
}

}  // namespace
}  // namespace omrsim
