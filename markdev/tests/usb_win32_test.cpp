// The USB transport on Windows: CH375DLL.DLL found beside our own module,
// its __stdcall calls resolved by name, and frames carried through them. The
// stand-in library is the scriptable fake of the Linux tests, built as a DLL.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fake_ch375.h"
#include "scripted_transport.h"
#include "transport/usb/ch375_loader.h"
#include "transport/usb/usb.h"

namespace {

using markdev::test::Bytes;
using markdev::test::frame;

std::string folderOfThisProgram() {
  char path[MAX_PATH + 1]{};
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string file(path, n);
  return file.substr(0, file.find_last_of("\\/") + 1);
}

void setLibrarySetting(const char* value) { _putenv_s("MARKDEV_CH375_LIBRARY", value); }

// The state of the fake that markdev has loaded (the same module).
FakeCh375* loadedFake(const std::string& path) {
  HMODULE m = GetModuleHandleA(path.c_str());
  if (!m) return nullptr;
  auto stateOf = reinterpret_cast<FakeCh375* (*)()>(reinterpret_cast<void*>(GetProcAddress(m, "fake_ch375_state")));
  return stateOf ? stateOf() : nullptr;
}

TEST(UsbWindows, DefaultIsCh375DllBesideOurModuleAndItCarriesFrames) {
  setLibrarySetting("");
  const std::string besideUs = folderOfThisProgram() + "CH375DLL.DLL";
  EXPECT_EQ(markdev::ch375LibraryPath(), besideUs);
  ASSERT_TRUE(markdev::loadUsbLibrary());
  FakeCh375* fake = loadedFake(besideUs);
  ASSERT_NE(fake, nullptr);
  fake->reset();

  markdev::Transport* t = markdev::openUsb();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(fake->opens, 1);
  EXPECT_EQ(fake->writeMs, 9000u);
  EXPECT_EQ(fake->readMs, 9000u);

  const Bytes probe{0x1B, 0x01, 0x01, 0x43, 0x01, 0x55, 0x0C};
  t->sendFrame(probe);
  ASSERT_EQ(fake->writes.size(), 1u);
  EXPECT_EQ(fake->writes[0], probe);

  const Bytes answer = frame(1, 1, 'D', Bytes{0xAA});
  fake->reads = {{1, answer, static_cast<uint32_t>(answer.size())}};
  markdev::Receiver rx;
  t->waitFrame(rx, false);
  EXPECT_TRUE(rx.frameComplete);
  EXPECT_EQ(rx.payload()[0], 0xAA);

  fake->present = false;
  EXPECT_EQ(markdev::openUsb(), nullptr);
  markdev::unloadUsbLibrary();
}

TEST(UsbWindows, MissingLibraryOrMissingCallMeansUsbAbsent) {
  for (const std::string& path : {folderOfThisProgram() + "absent\\no_such_ch375.dll",
                                  folderOfThisProgram() + "fake_ch375_without_read.dll"}) {
    SCOPED_TRACE(path);
    setLibrarySetting(path.c_str());
    EXPECT_FALSE(markdev::loadUsbLibrary());
    EXPECT_EQ(markdev::openUsb(), nullptr);  // must not call through a missing entry point
    markdev::unloadUsbLibrary();
  }
  setLibrarySetting("");
}

}  // namespace
