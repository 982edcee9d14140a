// markdev's USB transport, driven through a scriptable CH375 library loaded
// the way the device library loads the real one.
#include <dlfcn.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fake_ch375.h"
#include "pipe_partner.h"
#include "link/receiver.h"
#include "scripted_transport.h"
#include "transport/usb/ch375_loader.h"
#include "transport/usb/usb.h"

namespace {

using markdev::test::Bytes;
using markdev::test::frame;

// Each test points markdev at the scriptable fake, loads it, then reaches the fake's state
// directly so it can script reads and count calls.
class UsbTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument overwrites any value left by an earlier test.
    setenv("MARKDEV_CH375_LIBRARY", FAKE_CH375_PATH, 1);
    ASSERT_TRUE(markdev::loadUsbLibrary());
    // The same file is loaded once per process: this is the library markdev holds.
    void* self = dlopen(FAKE_CH375_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    // With RTLD_NOLOAD the call only finds a copy already loaded, so a null here means markdev did
    // not load this file.
    ASSERT_NE(self, nullptr);
    auto stateOf = reinterpret_cast<FakeCh375* (*)()>(dlsym(self, "fake_ch375_state"));
    // This drops only the reference just taken; markdev's own reference keeps the library, and so
    // the state pointer, alive.
    dlclose(self);
    fake = stateOf();
    // The library and its state outlive a single test in this process, so counters and scripted
    // reads from the previous test are cleared.
    fake->reset();
  }
  void TearDown() override {
    // Unloading here makes the next SetUp load the library again.
    markdev::unloadUsbLibrary();
    unsetenv("MARKDEV_CH375_LIBRARY");
  }

  FakeCh375* fake = nullptr;
};

TEST_F(UsbTransportTest, OpenSetsNineSecondTimeoutsOnDeviceZero) {
  markdev::Transport* t = markdev::openUsb();
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->carriesBlockRequests());
  EXPECT_EQ(fake->opens, 1);
  EXPECT_EQ(fake->timeoutCalls, 1);
  EXPECT_EQ(fake->timeoutIndex, 0u);
  EXPECT_EQ(fake->writeMs, 9000u);
  EXPECT_EQ(fake->readMs, 9000u);
}

// The open call is still made once, but with no device there is no transport and no time-out call.
TEST_F(UsbTransportTest, NoDeviceMeansNoTransportAndNoTimeoutCall) {
  fake->present = false;
  EXPECT_EQ(markdev::openUsb(), nullptr);
  EXPECT_EQ(fake->opens, 1);
  EXPECT_EQ(fake->timeoutCalls, 0);
}

TEST_F(UsbTransportTest, FrameGoesOutAsOneWriteWithoutPreamble) {
  markdev::Transport* t = markdev::openUsb();
  ASSERT_NE(t, nullptr);
  // Each frame must reach the fake as exactly one write on device 0, with its bytes unchanged and
  // nothing sent before them.
  const Bytes probe{0x1B, 0x01, 0x01, 0x43, 0x01, 0x55, 0x0C};
  const Bytes full = frame(1, 1, 'D', Bytes(58, 0xA5));
  t->sendFrame(probe);
  t->sendFrame(full);
  ASSERT_EQ(fake->writes.size(), 2u);
  EXPECT_EQ(fake->writes[0], probe);
  EXPECT_EQ(fake->writes[1], full);
  EXPECT_EQ(fake->writeIndexes, (std::vector<uint32_t>{0, 0}));
}

TEST_F(UsbTransportTest, OneWaitIsOneReadFedToTheReceiver) {
  const Bytes answer = frame(1, 1, 'C', Bytes{'O'});
  const Bytes data = frame(1, 1, 'D', Bytes{0xAA});
  const Bytes fullFrame = frame(1, 1, 'D', Bytes(58, 0x5A));
  Bytes twoFrames = answer;
  twoFrames.insert(twoFrames.end(), data.begin(), data.end());
  Bytes trailingFiller = answer;
  trailingFiller.push_back(0);

  struct Case {
    const char* name;
    // A scripted read: the result, of which only the low byte counts (so 0x100 fails), the bytes
    // handed over, and the length the fake reports.
    FakeCh375Read read;
    bool complete;
    uint8_t lastKind;
  };
  // For example, "two frames" hands over 7 + 7 = 14 bytes; both go to the receiver and the last
  // one, 'D', sets the kind. "Filler" adds a zero after the 7-byte answer, which leaves
  // frameComplete false.
  const std::vector<Case> cases = {
      {"good frame", {1, answer, 7}, true, 'C'},
      {"two frames: both fed, the last counts", {1, twoFrames, 14}, true, 'D'},
      {"filler after the check byte", {1, trailingFiller, 8}, false, 0},
      {"failed read with bytes", {0, answer, 7}, false, 0},
      {"only the low byte of the result counts", {0x100, answer, 7}, false, 0},
      {"empty read", {1, answer, 0}, false, 0},
      {"reported length beyond the buffer", {1, fullFrame, 200}, true, 'D'},
  };
  // One transport serves every case; each case replaces the script and resets readCalls.
  markdev::Transport* t = markdev::openUsb();
  ASSERT_NE(t, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake->reads = {c.read};
    fake->readCalls = 0;
    markdev::Receiver rx;
    // A short wait makes exactly one read of 64 bytes from device 0 into a zeroed buffer, whatever
    // the case.
    t->waitFrame(rx, /*shortWait=*/true);
    EXPECT_EQ(fake->readCalls, 1);
    EXPECT_EQ(fake->readIndex, 0u);
    EXPECT_EQ(fake->readRequest, 64u);
    EXPECT_TRUE(fake->readBufferZeroed);
    EXPECT_EQ(rx.frameComplete, c.complete);
    if (c.complete) {
      EXPECT_EQ(rx.result, 'O');
      EXPECT_EQ(rx.kind(), c.lastKind);
    }
  }
}

TEST_F(UsbTransportTest, ReadEndingInsideAFrameIsFollowedByAnotherForTheRest) {
  const Bytes data = frame(1, 1, 'D', Bytes{1, 2, 3, 4});
  markdev::Transport* t = markdev::openUsb();
  ASSERT_NE(t, nullptr);

  // The 10-byte frame (4-byte payload) arrives as 4 bytes and then 6, so the wait needs a second
  // read to finish it.
  fake->reads = {{1, Bytes(data.begin(), data.begin() + 4), 4}, {1, Bytes(data.begin() + 4, data.end()), 6}};
  markdev::Receiver rx;
  t->waitFrame(rx, false);
  EXPECT_TRUE(rx.frameComplete);
  EXPECT_EQ(rx.payload()[3], 4);
  EXPECT_EQ(fake->readCalls, 2);

  // The rest never comes: the wait ends with the frame incomplete.
  fake->readCalls = 0;
  // The second read fails (result 0), so the wait stops after two reads.
  fake->reads = {{1, Bytes(data.begin(), data.begin() + 4), 4}, {0, {}, 0}};
  // A fresh receiver keeps the previous run's complete frame from counting.
  rx = {};
  t->waitFrame(rx, false);
  EXPECT_FALSE(rx.frameComplete);
  EXPECT_EQ(fake->readCalls, 2);

  // One byte at a time: still one wait, a read per byte.
  fake->readCalls = 0;
  fake->reads.clear();
  // Ten reads of one byte each.
  for (uint8_t b : data) fake->reads.push_back({1, Bytes{b}, 1});
  rx = {};
  t->waitFrame(rx, false);
  EXPECT_TRUE(rx.frameComplete);
  EXPECT_EQ(fake->readCalls, static_cast<int>(data.size()));
}

// A missing file, a library without the read entry point, a named pipe, a directory and a
// character device must each fail to load.
TEST(UsbLibraryLoad, MissingFileOrMissingCallMeansUsbAbsent) {
  // A named pipe is no library, and opening it must not wait for a writer.
  markdev::test::PipePartner pipe(O_WRONLY);
  ASSERT_FALSE(pipe.path().empty());
  for (const std::string& path :
       {std::string("/nonexistent/libch375usb.so"), std::string(FAKE_CH375_WITHOUT_READ_PATH), pipe.path(),
        std::string("/tmp"), std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    setenv("MARKDEV_CH375_LIBRARY", path.c_str(), 1);
    EXPECT_FALSE(markdev::loadUsbLibrary());
    // After a failed load, openUsb must return null.
    EXPECT_EQ(markdev::openUsb(), nullptr);  // must not call through a missing entry point
    // Unloading after a failed load must leave nothing behind for the next path.
    markdev::unloadUsbLibrary();
  }
  EXPECT_FALSE(pipe.finish()) << "loading waited for a writer";
  unsetenv("MARKDEV_CH375_LIBRARY");
  EXPECT_EQ(markdev::openUsb(), nullptr);  // never loaded at all
}

TEST(UsbLibraryLoad, DefaultIsTheUsbLibraryBesideOurOwnBinary) {
  unsetenv("MARKDEV_CH375_LIBRARY");
  const std::string exe = [] {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    // If readlink fails the string is empty; rfind then gives npos, npos + 1 wraps to 0, and the
    // expected path is the bare file name.
    return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
  }();
  // Without the variable, the default is libch375usb.so in the directory of the running binary.
  EXPECT_EQ(markdev::ch375LibraryPath(), exe.substr(0, exe.rfind('/') + 1) + "libch375usb.so");
  setenv("MARKDEV_CH375_LIBRARY", "", 1);  // empty counts as unset
  EXPECT_EQ(markdev::ch375LibraryPath(), exe.substr(0, exe.rfind('/') + 1) + "libch375usb.so");
  unsetenv("MARKDEV_CH375_LIBRARY");
}

}  // namespace
