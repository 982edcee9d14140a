// Every row of the command table through markdev to the virtual reader, over
// the serial line and over USB. Writes are checked by reading the value back.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "e2e_paths.h"
#include "firmware_transfer.h"
#include "markdev_session.h"
#include "test_images.h"
#include "virtual_reader.h"

namespace e2e {
namespace {

constexpr size_t kWindow = 108;  // "r A 001", 100 spaces, "/"
constexpr const char* kModel = "OMR48-E2E-U";

const std::string kReadBack = "r A 001" + std::string(100, ' ') + "/";

using Check = std::function<void(const Bytes&)>;

Check startsWith(Bytes want) {
  return [want](const Bytes& got) {
    ASSERT_GE(got.size(), want.size());
    EXPECT_EQ(Bytes(got.begin(), got.begin() + static_cast<long>(want.size())), want);
  };
}
Check text(const std::string& want) {
  Bytes b(want.begin(), want.end());
  b.push_back(0);
  return startsWith(b);
}
// A NUL-terminated text of printable characters.
Check someText() {
  return [](const Bytes& got) {
    size_t n = 0;
    while (n < got.size() && got[n] >= 0x20 && got[n] < 0x7F) ++n;
    EXPECT_GT(n, 0u);
    ASSERT_LT(n, got.size());
    EXPECT_EQ(got[n], 0);
  };
}

// 48 (low, high) calibration pairs, each low below its high.
Check calibrationPairs() {
  return [](const Bytes& got) {
    ASSERT_GE(got.size(), 96u);
    for (size_t ch = 0; ch < 48; ++ch) EXPECT_LT(got[2 * ch], got[2 * ch + 1]) << "channel position " << ch;
  };
}
// A sensor sample: 48 channels; D (position 46) above 240 exactly when no sheet is in.
Check sample(bool sheetIn) {
  return [sheetIn](const Bytes& got) {
    ASSERT_GE(got.size(), 48u);
    EXPECT_EQ(got[46] > 240, !sheetIn) << int(got[46]);
  };
}
// Whole degrees, then 1/32 steps in the top five bits.
Check temperature() {
  return [](const Bytes& got) {
    ASSERT_GE(got.size(), 2u);
    EXPECT_GE(got[0], 15);
    EXPECT_LE(got[0], 40);
    EXPECT_EQ(got[1] & 0x07, 0);
  };
}
// n data bytes, none of them 0, and nothing after them.
Check exactlyNonZero(size_t n) {
  return [n](const Bytes& got) {
    ASSERT_GT(got.size(), n);
    EXPECT_EQ(std::find(got.begin(), got.begin() + static_cast<long>(n), 0), got.begin() + static_cast<long>(n));
    EXPECT_TRUE(std::all_of(got.begin() + static_cast<long>(n), got.end(), [](uint8_t b) { return b == 0; }));
  };
}

struct Step {
  std::string text;
  std::string status;
  Check check = {};  // run on the read-back window after the command
};

class CommandTable : public ::testing::TestWithParam<Route> {};

TEST_P(CommandTable, EveryRowReachesTheReader) {
  const Route route = GetParam();
  VirtualReader reader(buildPaths(), {"--model", kModel, "--seed", "7"});
  ASSERT_TRUE(reader.ready()) << reader.stderrText();

  const std::string uploadFile = reader.file("upload.bin");
  std::ofstream(uploadFile, std::ios::binary) << std::string("file\0for the reader", 19);
  const std::string formatFile = reader.file("format.txt");
  std::ofstream(formatFile) << "\"B/\"\r\n\"G 03 02 02 05/\"\r\n\"L 051 23 40/\"\r\n\"M 001 03 21/\"\r\n"
                               "\"D 01 0123456789/\"\r\n\"D 02 ABCD/\"\r\n\"F 050 13 L S 01 09 D/\"\r\n";

  MarkdevSession session;
  ASSERT_TRUE(session.start(buildPaths().markdevLibrary, reader.environment(route), reader.file("markdev.err")));
  auto run = [&session](const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      SCOPED_TRACE(step.text);
      const auto status = session.command(step.text);
      ASSERT_TRUE(status.has_value()) << "no reply";
      EXPECT_EQ(*status, step.status);
      if (step.check) {
        const auto window = session.readBack(kReadBack, kWindow);
        ASSERT_TRUE(window.has_value());
        step.check(*window);
      }
    }
  };

  run({
      {"R m/", "U"},
      {"v/", "OK", text(kModel)},
      {"R fv/", "OK", someText()},
      {"ROEM/", "OK", someText()},
      {"R sn/", "OK", startsWith({0x00, 0xBC, 0x61, 0x4E})},
      {"G apc/", "OK", startsWith({0, 0, 0, 0})},
      // Vendor lock: closed, a wrong answer is refused.
      {"W sn 0001E240/", "08"},
      {"R gpk/", "OK"},
      {"W spk 00000000/", "08"},
  });
  // The right answer to the challenge opens it.
  ASSERT_EQ(session.command("R gpk/"), "OK");
  const auto challenge = session.readBack(kReadBack, kWindow);
  ASSERT_TRUE(challenge.has_value());
  const std::string answer = vendorAnswer(buildPaths(), *challenge);
  ASSERT_EQ(answer.size(), 8u);

  run({
      {"W spk " + answer + "/", "OK"},
      {"W sn 0001E240/", "OK"},
      {"R sn/", "OK", startsWith({0x00, 0x01, 0xE2, 0x40})},
      // Longer than one frame: the text goes out as several 'C' frames.
      {"WOEM " + std::string(70, 'o') + " e2e/", "OK"},
      {"ROEM/", "OK", text(std::string(70, 'o') + " e2e")},
      // Settings.
      {"W smv 120 045/", "OK"},
      {"R gmv/", "OK", startsWith({120, 45})},
      {"W stv/", "OK"},
      {"W stv 60/", "OK"},
      {"R gtv/", "OK", temperature()},
      {"R scv/", "OK"},
      {"R sdv/", "OK"},
      {"R cvs/", "OK"},
      {"R gcv/", "OK", calibrationPairs()},
      {"I 4/", "OK", sample(false)},
      {"R step/", "OK"},
      {"Stm 240131120000/", "OK"},
      {"Rtm/", "OK", startsWith({0x24, 0x01, 0x31, 0x12, 0x00})},
      // Sensors, motor, diagnostics.
      {"I 4/", "OK", sample(true)},
      {"I 4A/", "OK", sample(true)},
      {"I 4B/", "OK", sample(true)},
      {"T crt/", "OK"},
      {"F 07/", "OK"},
      {"F x/", "08"},  // no signal line named: the reader refuses
      {"M f/", "OK"},
      {"M r/", "OK"},
      {"M o/", "OK"},
      {"I 4B/", "OK", sample(false)},
      {"-/", "OK"},
      {"L c/", "OK"},
      {"L o/", "OK"},
      {"B/", "OK"},
      {"EWR/", "OK"},
      {"LWR/", "OK"},
      {"Z/", "OK"},  // no handler: nothing sent
      // Files and card formats.
      {"U " + reader.file("missing") + "/", "01"},
      {"U " + uploadFile + "/", "0K"},
      {"R/", "01"},  // no card format yet
      {"S " + reader.file("missing") + "/", "01"},
      {"S " + formatFile + "/", "0K"},
      {"R/", "OK", someText()},
      {"R h/", "OK"},
      {"H 001/", "OK", exactlyNonZero(46)},
      {"H 052/", "OK", exactlyNonZero(0)},  // the built-in cards have 51 lines: no data
      {"X 01/", "OK"},
      // Two sheets went through (the first "R/" had no format to read with).
      {"G apc/", "OK", startsWith({0, 0, 0, 2})},
  });

  // A curve: 24 samples per line of the card, read back through the whole window.
  for (const char* channel : {"X 01/", "X 47/", "X 48/"}) {
    SCOPED_TRACE(channel);
    ASSERT_EQ(session.command(channel), "OK");
    const auto curve = session.readBack("r ALL/", 8192);
    ASSERT_TRUE(curve.has_value());
    exactlyNonZero(51 * 24)(*curve);
  }

  // "R A/" answers the number of lines of the gray read as a decimal number.
  const auto lines = session.command("R A/");
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ(*lines, "51");

  // Firmware: "PRO/", "WC S/" and the chunks go either way; the block
  // requests of a backup reach the reader over USB only.
  const Bytes image = testImage(200, 3);
  EXPECT_EQ(writeFirmware(session, image), "OK");
  if (route == Route::Usb) {
    const BackupResult backup = backupFirmware(session);
    ASSERT_TRUE(backup.ok) << backup.failure;
    EXPECT_EQ(backup.image, image);
  } else {
    EXPECT_EQ(session.command("RC 1/"), "NO");
  }

  // The file and the compiled format arrived whole (19 bytes; 47 image bytes).
  EXPECT_EQ(reader.logCount("file of 19 bytes downloaded"), 1);
  EXPECT_EQ(reader.logCount("format image of 47 bytes loaded"), 1);
  EXPECT_TRUE(reader.violations().empty()) << testing::PrintToString(reader.violations());
}

TEST(ReaderData, StoredCalibrationOutlivesARestartAndUnstoredDoesNot) {
  VirtualReader reader(buildPaths(), {});
  ASSERT_TRUE(reader.ready()) << reader.stderrText();
  MarkdevSession session;
  ASSERT_TRUE(session.start(buildPaths().markdevLibrary, reader.environment(Route::Usb), reader.file("markdev.err")));
  auto calibration = [&session]() -> Bytes {
    if (session.command("R gcv/") != "OK") return {};
    const auto window = session.readBack(kReadBack, kWindow);
    return window ? Bytes(window->begin(), window->begin() + 96) : Bytes{};
  };
  const Bytes original = calibration();
  ASSERT_EQ(original.size(), 96u);

  ASSERT_EQ(session.command("R scv/"), "OK");
  const Bytes unstored = calibration();
  EXPECT_NE(unstored, original);
  reader.powerCycle();
  EXPECT_EQ(calibration(), original);

  ASSERT_EQ(session.command("R scv/"), "OK");
  const Bytes stored = calibration();
  ASSERT_EQ(session.command("R cvs/"), "OK");
  reader.powerCycle();
  EXPECT_EQ(calibration(), stored);
}

TEST(ReaderData, DeckCardsComeThroughWhole) {
  TempDir dir;
  std::ofstream(dir.file("deck.txt")) << "card 30\nstring 20240101 ABCD 0123\ncurve 5 flat 8192 200\ncard 07\n";
  std::ofstream(dir.file("format.txt")) << "B/\nL 051 23 40/\n";
  VirtualReader reader(buildPaths(), {"--deck", dir.file("deck.txt")});
  ASSERT_TRUE(reader.ready()) << reader.stderrText();
  MarkdevSession session;
  ASSERT_TRUE(session.start(buildPaths().markdevLibrary, reader.environment(Route::Usb), reader.file("markdev.err")));

  ASSERT_EQ(session.command("S " + dir.file("format.txt") + "/"), "0K");
  ASSERT_EQ(session.command("R/"), "OK");
  const auto card = session.readBack(kReadBack, kWindow);
  ASSERT_TRUE(card.has_value());
  text("20240101 ABCD 0123")(*card);
  // The longest curve: 8192 samples in 142 frames.
  ASSERT_EQ(session.command("X 05/"), "OK");
  const auto curve = session.readBack("r ALL/", 8192);
  ASSERT_TRUE(curve.has_value());
  EXPECT_EQ(*curve, Bytes(8192, 200));
  EXPECT_EQ(session.command("R/"), "07");
  ASSERT_EQ(session.command("G apc/"), "OK");
  startsWith({0, 0, 0, 2})(*session.readBack(kReadBack, kWindow));
  EXPECT_TRUE(reader.violations().empty()) << testing::PrintToString(reader.violations());
}

INSTANTIATE_TEST_SUITE_P(Route, CommandTable, ::testing::Values(Route::Serial, Route::Usb),
                         [](const auto& info) { return info.param == Route::Serial ? "Serial" : "Usb"; });

}  // namespace
}  // namespace e2e
