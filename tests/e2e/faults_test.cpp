// Injected faults: single damaged frames are repaired by the link, a line
// that damages everything or falls silent gives failure texts (never a hang,
// never a false success), a dropped line is found again.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "e2e_paths.h"
#include "firmware_transfer.h"
#include "test_images.h"
#include "virtual_reader.h"

namespace e2e {
namespace {

TEST(Faults, SingleDamagedFramesAreRepairedInvisibly) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    const char* repair;  // what omrsim logs when the host asked for the repair
  };
  // Frame numbers that fall inside the chunk and block traffic.
  const std::vector<Case> cases = {
      {"reader's answer to a chunk damaged", {"--corrupt-nth", "40"}, "retransmitting the last frame"},
      {"host's chunk reported damaged", {"--answer-t", "20"}, "fault: frame answered 'T'"},
      {"backup block damaged", {"--corrupt-nth", "90"}, "retransmitting the last frame"},
      // 2 commands and 52 chunks come first: frame 60 is a backup block request.
      {"host's backup request reported damaged", {"--answer-t", "60"}, "fault: frame answered 'T'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualReader reader(buildPaths(), c.options);
    ASSERT_TRUE(reader.ready()) << reader.stderrText();
    MarkdevSession session;
    ASSERT_TRUE(session.start(buildPaths().markdevLibrary, reader.environment(Route::Usb), reader.file("markdev.err")));
    const Bytes image = testImage(3000, 5);
    EXPECT_EQ(writeFirmware(session, image), "OK");
    const BackupResult backup = backupFirmware(session);
    ASSERT_TRUE(backup.ok) << backup.failure;
    EXPECT_EQ(backup.image, image);
    EXPECT_EQ(reader.logCount(c.repair), 1);
    EXPECT_TRUE(reader.violations().empty()) << testing::PrintToString(reader.violations());
  }
}

// A ContinueRequest that reaches the reader damaged is answered 'T'; markdev
// then sends its command again and the reader starts its reply over. The data
// must come back once, not with the first frame twice.
TEST(Faults, DamagedContinueRequestDoesNotDoubleTheData) {
  const std::string window = "001" + std::string(100, ' ') + "/";
  struct Case {
    Route route;
    const char* continueRequest;  // its number among the frames the reader receives
  };
  for (const Case& c : {Case{Route::Usb, "2"}, Case{Route::Serial, "3"}}) {  // serial: the probe comes first
    SCOPED_TRACE(c.route == Route::Usb ? "usb" : "serial");
    std::optional<Bytes> clean, faulty;
    for (bool fault : {false, true}) {
      VirtualReader reader(buildPaths(), fault ? std::vector<std::string>{"--answer-t", c.continueRequest}
                                               : std::vector<std::string>{});
      ASSERT_TRUE(reader.ready()) << reader.stderrText();
      MarkdevSession session;
      ASSERT_TRUE(session.start(buildPaths().markdevLibrary, reader.environment(c.route), reader.file("markdev.err")));
      const auto status = session.command("R gcv/");
      ASSERT_TRUE(status.has_value());
      if (fault) {
        EXPECT_EQ(reader.logCount("fault: frame answered 'T'"), 1);
      }
      if (*status != "OK") continue;  // a failure text is an honest outcome
      (fault ? faulty : clean) = session.readBack(window, 96 + 8);
    }
    ASSERT_TRUE(clean.has_value());
    if (faulty) {
      EXPECT_EQ(*faulty, *clean);
    }
  }
}

TEST(Faults, EveryFrameDamagedGivesFailureTexts) {
  VirtualReader reader(buildPaths(), {"--corrupt-rate", "1.0"});
  ASSERT_TRUE(reader.ready()) << reader.stderrText();

  struct Expect {
    const char* text;
    const char* usb;  // the handler's failure text
  };
  const std::vector<Expect> expected = {
      {"R m/", "08"}, {"R sn/", "00"}, {"v/", "08"}, {"W smv 001 002/", "08"},
      {"PRO/", "00"}, {"RC 1/", "NO"}, {"R/", "08"},
  };
  for (Route route : {Route::Usb, Route::Serial}) {
    SCOPED_TRACE(route == Route::Usb ? "usb" : "serial");
    MarkdevSession session;
    ASSERT_TRUE(session.start(buildPaths().markdevLibrary, reader.environment(route), reader.file("markdev.err")));
    for (const Expect& e : expected) {
      SCOPED_TRACE(e.text);
      const auto status = session.command(e.text);
      ASSERT_TRUE(status.has_value()) << "no reply";
      // Over the serial line the online probe fails already: no reader at all.
      EXPECT_EQ(*status, route == Route::Usb ? e.usb : "08");
    }
  }
}

TEST(Faults, SilentReaderGivesFailureTexts) {
  // The online probe is answered, everything after it is not.
  VirtualReader reader(buildPaths(), {"--silent-after", "1"});
  ASSERT_TRUE(reader.ready()) << reader.stderrText();
  MarkdevSession session;
  ASSERT_TRUE(session.start(buildPaths().markdevLibrary, reader.environment(Route::Serial), reader.file("markdev.err")));
  EXPECT_EQ(session.command("R sn/"), "00");
  EXPECT_EQ(session.command("v/"), "08");
  EXPECT_EQ(session.command("WC 2\x01/"), "NO");
}

TEST(Faults, CardErrorIsReportedAsItsCode) {
  VirtualReader reader(buildPaths(), {"--card-error", "07"});
  ASSERT_TRUE(reader.ready()) << reader.stderrText();
  std::ofstream(reader.file("format.txt")) << "B/\nL 051 23 40/\n";
  MarkdevSession session;
  ASSERT_TRUE(session.start(buildPaths().markdevLibrary, reader.environment(Route::Usb), reader.file("markdev.err")));
  EXPECT_EQ(session.command("S " + reader.file("format.txt") + "/"), "0K");
  EXPECT_EQ(session.command("R/"), "07");
}

TEST(Faults, DroppedLineFailsTheTransferAndIsFoundAgain) {
  for (Route route : {Route::Serial, Route::Usb}) {
    SCOPED_TRACE(route == Route::Usb ? "usb" : "serial");
    // Paced at the line rate, so that the drop (shortly after the 12th answer)
    // falls well inside the transfer.
    VirtualReader reader(buildPaths(), {"--drop-after", "12", "--redial-ms", "300", "--baud", "115200"});
    ASSERT_TRUE(reader.ready()) << reader.stderrText();
    Environment env = reader.environment(route);
    if (route == Route::Usb) env["MARKDEV_COM1"] = reader.file("no-serial-port");  // USB or nothing
    MarkdevSession session;
    ASSERT_TRUE(session.start(buildPaths().markdevLibrary, env, reader.file("markdev.err")));

    const std::string result = writeFirmware(session, testImage(6000, 9));
    EXPECT_EQ(reader.logCount(route == Route::Usb ? "fault: USB line dropped" : "fault: serial line dropped"), 1);
    // The chunk in flight fails ("NO"), or the next one finds no reader ("08").
    EXPECT_TRUE(result == "NO" || result == "08") << result;

    // The reader comes back after its redial time; the next commands find it.
    std::optional<std::string> status;
    for (int attempt = 0; attempt < 50 && status != "OK"; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      status = session.command("R sn/");
      ASSERT_TRUE(status.has_value()) << "no reply";
    }
    EXPECT_EQ(status, "OK");
  }
}

}  // namespace
}  // namespace e2e
