// A reader that misbehaves without breaking the frame rules: replies that
// never end, and a reader switched on after the host's first command.
#include <gtest/gtest.h>

#include <chrono>

#include "e2e_paths.h"
#include "markdev_session.h"
#include "virtual_reader.h"

namespace e2e {
namespace {

const char* routeName(Route route) { return route == Route::Usb ? "usb" : "serial"; }

// USB alone, or the serial line alone.
Environment onlyThrough(const VirtualReader& reader, Route route) {
  Environment env = reader.environment(route);
  if (route == Route::Usb) env["MARKDEV_COM1"] = reader.file("no-serial-port");
  return env;
}

TEST(HostileReader, EndlessReplyEndsWithTheFailureText) {
  for (const char* mode : {"stuck", "cycle"}) {
    for (Route route : {Route::Serial, Route::Usb}) {
      SCOPED_TRACE(std::string(mode) + " " + routeName(route));
      VirtualReader reader(buildPaths(), {"--endless-data", mode});
      ASSERT_TRUE(reader.ready()) << reader.stderrText();
      MarkdevSession session;
      // A call that outlasts the library's overall limit counts as hung.
      session.setTimeout(std::chrono::seconds(70));
      ASSERT_TRUE(session.start(buildPaths().markdevLibrary, onlyThrough(reader, route), reader.file("markdev.err")));
      EXPECT_EQ(session.command("R gcv/"), "08");  // 96 bytes: a reply of two frames
      EXPECT_GE(reader.logCount("fault: endless reply"), 1);
      // One-frame replies are not affected: the reader is still served.
      EXPECT_EQ(session.command("R sn/"), "OK");
    }
  }
}

TEST(HostileReader, ReaderSwitchedOnLateIsFoundByTheNextCommand) {
  for (Route route : {Route::Serial, Route::Usb}) {
    SCOPED_TRACE(routeName(route));
    // The first frame (serial: the online probe) goes unanswered.
    VirtualReader reader(buildPaths(), {"--silent-first", "1"});
    ASSERT_TRUE(reader.ready()) << reader.stderrText();
    MarkdevSession session;
    ASSERT_TRUE(session.start(buildPaths().markdevLibrary, onlyThrough(reader, route), reader.file("markdev.err")));
    EXPECT_EQ(session.command("R sn/"), route == Route::Usb ? "00" : "08");
    EXPECT_EQ(session.command("R sn/"), "OK");
    EXPECT_EQ(session.command("v/"), "OK");
    EXPECT_EQ(reader.logCount("fault: silent, frame ignored"), 1);
  }
}

}  // namespace
}  // namespace e2e
