// How markdev finds the reader: the USB interface library at start-up, USB
// before serial, and the fallback when USB goes away.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "e2e_paths.h"
#include "markdev_session.h"
#include "virtual_reader.h"

namespace e2e {
namespace {

// "RC 1/" reaches the reader over USB only: it tells which route a command took.
bool answeredOverUsb(MarkdevSession& session) {
  const auto status = session.command("RC 1/");
  return status && (status->starts_with("GO") || status->starts_with("OK"));
}

TEST(Connection, UnpluggedUsbFallsBackToSerialAndIsUsedAgainWhenBack) {
  VirtualReader reader(buildPaths(), {});
  ASSERT_TRUE(reader.ready()) << reader.stderrText();
  MarkdevSession session;
  ASSERT_TRUE(session.start(buildPaths().markdevLibrary, reader.environment(Route::Usb), reader.file("markdev.err")));
  EXPECT_TRUE(answeredOverUsb(session));

  reader.unplugUsb();
  EXPECT_EQ(session.command("R sn/"), "OK");
  EXPECT_FALSE(answeredOverUsb(session));  // now on the serial line

  reader.plugUsb();
  // The serial connection, once made, is kept; the serial line still works.
  EXPECT_EQ(session.command("R sn/"), "OK");
  // A fresh start looks at USB first again.
  MarkdevSession fresh;
  session.stop();  // frees the serial port
  ASSERT_TRUE(fresh.start(buildPaths().markdevLibrary, reader.environment(Route::Usb), reader.file("fresh.err")));
  EXPECT_TRUE(answeredOverUsb(fresh));
}

TEST(Connection, UnplugDuringAnExchangeFailsAtOnceAndReplugServesTheNextCommand) {
  // At 300 baud the 96 calibration bytes take seconds to arrive: the plug is
  // pulled while markdev waits for them.
  VirtualReader reader(buildPaths(), {"--baud", "300"});
  ASSERT_TRUE(reader.ready()) << reader.stderrText();
  MarkdevSession session;
  ASSERT_TRUE(session.start(buildPaths().markdevLibrary, reader.environment(Route::Usb), reader.file("markdev.err")));
  ASSERT_EQ(session.command("R sn/"), "OK");

  std::thread unplug([&reader] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    reader.unplugUsb();
  });
  const auto status = session.command("R gcv/");
  unplug.join();
  EXPECT_EQ(status, "08");
  // The reader had the command before the plug was pulled.
  const int command = reader.firstLogLine("read calibration");
  EXPECT_GE(command, 0);
  EXPECT_LT(command, reader.firstLogLine("USB unplugged"));

  reader.plugUsb();
  EXPECT_EQ(session.command("R sn/"), "OK");
  EXPECT_TRUE(answeredOverUsb(session));
}

TEST(Connection, ModelTextEndsInTheLetterOfTheLineInUse) {
  VirtualReader reader(buildPaths(), {});  // serves both lines, no --model
  ASSERT_TRUE(reader.ready()) << reader.stderrText();
  for (Route route : {Route::Serial, Route::Usb}) {
    MarkdevSession session;
    ASSERT_TRUE(session.start(buildPaths().markdevLibrary, reader.environment(route), reader.file("markdev.err")));
    ASSERT_EQ(session.command("v/"), "OK");
    const auto model = session.readBack("r A 001" + std::string(100, ' ') + "/", 108);
    ASSERT_TRUE(model.has_value());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(model->data())),
              route == Route::Usb ? "OMR48-SIM-U" : "OMR48-SIM-C");
  }
}

TEST(Connection, InterfaceLibraryMissingMeansSerialOnlyWithOneMessage) {
  VirtualReader reader(buildPaths(), {});
  ASSERT_TRUE(reader.ready()) << reader.stderrText();
  const std::string besideMarkdev =
      std::filesystem::path(buildPaths().markdevLibrary).parent_path() / "libch375usb.so";

  struct Case {
    const char* name;
    std::string library;  // MARKDEV_CH375_LIBRARY; empty: unset
    bool message;
  };
  const std::vector<Case> cases = {
      {"missing file", reader.file("no-such-library.so"), true},
      {"not a library", reader.file("omrsim.out"), true},
      {"default: the USB library beside markdev", "", !std::filesystem::exists(besideMarkdev)},
      {"the virtual reader's library", buildPaths().ch375SimLibrary, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Environment env = reader.environment(Route::Serial);
    env["MARKDEV_CH375_LIBRARY"] = c.library;
    MarkdevSession session;
    ASSERT_TRUE(session.start(buildPaths().markdevLibrary, env, reader.file("markdev.err")));
    EXPECT_EQ(session.command("R sn/"), "OK");
    EXPECT_EQ(session.command("v/"), "OK");
    session.stop();
    const std::string err = readFile(reader.file("markdev.err"));
    EXPECT_EQ(err, c.message ? "system error 238!\n" : "");
  }
}

}  // namespace
}  // namespace e2e
