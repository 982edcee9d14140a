// libch375sim against a stand-in reader on a real SEQPACKET socket.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ch375_library.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Answers pings and echoes every 'W' transfer back as an 'R' transfer.
class StandInReader {
 public:
  // When false, pings are recorded but never answered. The library under test then sees a socket
  // that accepts yet a reader that stays silent.
  bool answerPings = true;
  // When true, an 'R' transfer is sent ahead of each ping answer. Open must skip it, so that it is
  // not returned by the next read.
  bool staleTransferBeforePing = false;

  explicit StandInReader(std::string path) : path_(std::move(path)) {
    listen_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // Copying at most size-1 bytes leaves the zeroed last byte as the terminator. A longer path is
    // cut.
    std::strncpy(a.sun_path, path_.c_str(), sizeof(a.sun_path) - 1);
    // Removes a socket file left by an earlier run, because bind fails on a path that already
    // exists.
    unlink(path_.c_str());
    // A reader that cannot bind or listen aborts the whole test binary rather than letting tests
    // run against nothing.
    if (bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(listen_, 4) != 0) std::abort();
    // serve runs on its own thread so the test thread can make blocking library calls against it.
    thread_ = std::thread([this] { serve(); });
  }
  ~StandInReader() { stop(); }

  // Ends the listener and every connection: the device is gone.
  void stop() {
    // Returns early when already stopped, so a test may call stop and the destructor may call it
    // again.
    if (!thread_.joinable()) return;
    stop_ = true;
    thread_.join();
    // The listener is closed and its file removed only after the thread has ended, so a later
    // connect to the path fails.
    close(listen_);
    unlink(path_.c_str());
  }
  // Closes the current connection only; the listener stays.
  void dropConnection() { drop_ = true; }

  // Returns a copy taken under the lock, because serve appends to received_ from the other thread.
  std::vector<Bytes> received() {
    std::lock_guard g(m_);
    return received_;
  }

 private:
  void serve() {
    int client = -1;
    while (!stop_) {
      // The flag only asks for the drop. The serving thread, which alone owns client, closes it
      // here, between two polls.
      if (drop_ && client >= 0) {
        close(client);
        client = -1;
        drop_ = false;
      }
      pollfd p[2] = {{listen_, POLLIN, 0}, {client, POLLIN, 0}};
      // The 10 ms limit bounds how soon stop_ and drop_ are seen. With no client, only the
      // listener is polled.
      if (poll(p, client >= 0 ? 2 : 1, 10) <= 0) continue;
      if (p[0].revents & POLLIN) {
        // A new connection replaces the current one, so at most one host is served at a time.
        if (client >= 0) close(client);
        client = accept(listen_, nullptr, nullptr);
        continue;
      }
      uint8_t packet[128];
      // One recv takes exactly one SEQPACKET packet. 128 bytes is room for a 'W' packet of 1 + 64
      // bytes.
      const ssize_t n = recv(client, packet, sizeof(packet), 0);
      // 0 is the host's orderly close and a negative value a broken connection. Either ends this
      // client, and the loop waits for the next connection.
      if (n <= 0) {
        close(client);
        client = -1;
        continue;
      }
      {
        std::lock_guard g(m_);
        received_.emplace_back(packet, packet + n);
      }
      // Every packet is recorded, but only 'P' (when answerPings) and 'W' get a reply.
      if (packet[0] == 'P' && answerPings) {
        if (staleTransferBeforePing) send(client, "Rstale", 6, MSG_NOSIGNAL);
        send(client, "P", 1, MSG_NOSIGNAL);
      } else if (packet[0] == 'W') {
        // The payload goes back unchanged as one 'R' packet of the same size, so each write is
        // echoed as exactly one transfer.
        packet[0] = 'R';
        send(client, packet, static_cast<size_t>(n), MSG_NOSIGNAL);
      }
    }
    if (client >= 0) close(client);
  }

  std::string path_;
  int listen_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> drop_{false};
  std::mutex m_;
  std::vector<Bytes> received_;
};

class Ch375SimTest : public ::testing::Test {
 protected:
  // Each test gets its own temporary directory for the socket and points OMRSIM_USB at it. The
  // library reads that variable at every open.
  void SetUp() override {
    ASSERT_TRUE(lib.complete());
    char tmpl[] = "/tmp/ch375sim-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    socketPath = dir + "/usb";
    setenv("OMRSIM_USB", socketPath.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("OMRSIM_USB");
    std::filesystem::remove_all(dir);
  }

  // Reads into 64 bytes with room as the caller's limit. A failed read gives an empty vector.
  Bytes read(uint32_t room = 64) {
    uint8_t buf[64] = {};
    uint32_t length = room;
    if (!lib.read(0, buf, &length)) return {};
    return Bytes(buf, buf + length);
  }
  // True only when the call succeeded and every byte was reported written.
  bool write(Bytes bytes) {
    uint32_t length = static_cast<uint32_t>(bytes.size());
    const bool ok = lib.write(0, bytes.data(), &length) != 0;
    return ok && length == bytes.size();
  }

  // Loads the library once per fixture instance. SetUp asserts that all four entry points were
  // found.
  Ch375Calls lib{CH375SIM_PATH};
  std::string dir;
  std::string socketPath;
};

TEST_F(Ch375SimTest, NoReaderMeansNoDevice) {
  // SetUp names a socket path, but nothing has bound it yet, so the connect fails.
  EXPECT_EQ(lib.open(0), kNoDevice);  // socket file absent
  unsetenv("OMRSIM_USB");
  // With the variable unset, open refuses even index 0.
  EXPECT_EQ(lib.open(0), kNoDevice);
  // A path this long does not fit sun_path, so it is refused before any socket is made.
  setenv("OMRSIM_USB", (dir + std::string(200, 'x')).c_str(), 1);  // longer than a socket name
  EXPECT_EQ(lib.open(0), kNoDevice);
}

TEST_F(Ch375SimTest, OnlyDeviceZeroExists) {
  StandInReader reader(socketPath);
  // Only index 0 is served, so device 1 is absent even with a reader listening.
  EXPECT_EQ(lib.open(1), kNoDevice);
  EXPECT_NE(lib.open(0), kNoDevice);
}

TEST_F(Ch375SimTest, ReaderThatDoesNotAnswerThePingIsAbsent) {
  StandInReader reader(socketPath);
  reader.answerPings = false;
  // The unanswered ping is waited for kPresenceWaitMs, so this open takes about a second before
  // reporting no device.
  EXPECT_EQ(lib.open(0), kNoDevice);
}

TEST_F(Ch375SimTest, TransfersTravelAsOnePacketEach) {
  StandInReader reader(socketPath);
  reader.staleTransferBeforePing = true;
  ASSERT_NE(lib.open(0), kNoDevice);
  // The second open keeps the connection, because the path is unchanged, and pings over it. The
  // stale 'R' sent again before the answer is skipped too.
  ASSERT_NE(lib.open(0), kNoDevice);  // the connection is kept and pinged again
  // A one-second read limit makes a missing echo fail quickly instead of after the 5000 ms
  // default.
  lib.setTimeout(0, 1000, 1000);

  const Bytes frame{0x1B, 0x01, 0x01, 0x43, 0x01, 0x55, 0x0C};
  ASSERT_TRUE(write(frame));
  // The first 'R' the read takes is the echo. This shows that neither ping left its stale transfer
  // queued.
  EXPECT_EQ(read(), frame);  // the stale transfers before the pings were dropped

  Bytes longer(70);
  for (size_t i = 0; i < longer.size(); ++i) longer[i] = static_cast<uint8_t>(i);
  // 70 bytes go out as 'W'+64 and 'W'+6, packets of 65 and 7 bytes. The reader echoes each one
  // separately, so two reads follow.
  ASSERT_TRUE(write(longer));  // more than one transfer: cut at 64 bytes
  EXPECT_EQ(read(), Bytes(longer.begin(), longer.begin() + 64));
  EXPECT_EQ(read(), Bytes(longer.begin() + 64, longer.end()));

  ASSERT_TRUE(write(frame));
  // With room 3, read copies min(7, 3, 64) = 3 bytes. The other 4 of that packet are not kept for
  // a later read.
  EXPECT_EQ(read(3), Bytes(frame.begin(), frame.begin() + 3));  // cut to the caller's room

  const auto got = reader.received();
  std::vector<Bytes> writes;
  for (const Bytes& p : got)
    if (p[0] == 'W') writes.push_back(p);
  // Four writes: the frame, the two pieces of the 70-byte block, and the frame again. Pings are
  // filtered out above.
  ASSERT_EQ(writes.size(), 4u);
  EXPECT_EQ(writes[0], (Bytes{'W', 0x1B, 0x01, 0x01, 0x43, 0x01, 0x55, 0x0C}));
  EXPECT_EQ(writes[1].size(), 65u);
  // The second piece carries 70 - 64 = 6 data bytes plus the 'W'.
  EXPECT_EQ(writes[2].size(), 7u);
}

TEST_F(Ch375SimTest, ReadWithoutAnswerTimesOut) {
  StandInReader reader(socketPath);
  ASSERT_NE(lib.open(0), kNoDevice);
  // The reader sends nothing unasked, so the 50 ms read limit runs out.
  lib.setTimeout(0, 100, 50);
  uint8_t buf[64];
  uint32_t length = 64;
  EXPECT_EQ(lib.read(0, buf, &length), 0);
  EXPECT_EQ(length, 0u);
}

TEST_F(Ch375SimTest, UnplugAndReplug) {
  auto reader = std::make_unique<StandInReader>(socketPath);
  ASSERT_NE(lib.open(0), kNoDevice);
  lib.setTimeout(0, 1000, 5000);

  // The connection breaks: reads and writes fail at once, not after the time-out.
  reader->dropConnection();
  uint8_t buf[64];
  uint32_t length = 64;
  // The reader closes the connection within one 10 ms poll, and the read's recv then returns 0.
  // The library disconnects and fails well before the 5000 ms limit.
  EXPECT_EQ(lib.read(0, buf, &length), 0);
  length = 1;
  // The failed read already closed the connection, so this write fails at once.
  EXPECT_EQ(lib.write(0, buf, &length), 0);

  // The reader is still listening: the next open reconnects.
  ASSERT_NE(lib.open(0), kNoDevice);
  EXPECT_TRUE(write({1, 2, 3}));
  EXPECT_EQ(read(), (Bytes{1, 2, 3}));

  reader->stop();
  // The listener is gone and its socket file removed, so reconnecting fails as well.
  EXPECT_EQ(lib.open(0), kNoDevice);

  // A new reader on the same path is found by the next open, which connects afresh.
  reader = std::make_unique<StandInReader>(socketPath);
  EXPECT_NE(lib.open(0), kNoDevice);
}

TEST_F(Ch375SimTest, ConnectionTheReaderClosedIsReplacedAtTheNextOpen) {
  StandInReader reader(socketPath);
  ASSERT_NE(lib.open(0), kNoDevice);
  lib.setTimeout(0, 1000, 1000);
  // The reader drops the connection between two commands, as when another
  // host connects: the next open must find the reader at once.
  reader.dropConnection();
  // Gives the serving thread, which polls every 10 ms, time to close the connection before the
  // open.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The first ping finds the kept connection lost. Because it was kept, open pings once more on a
  // new connection and succeeds.
  ASSERT_NE(lib.open(0), kNoDevice);
  EXPECT_TRUE(write({4, 5, 6}));
  EXPECT_EQ(read(), (Bytes{4, 5, 6}));
}

TEST_F(Ch375SimTest, NullArgumentsFailSafely) {
  StandInReader reader(socketPath);
  ASSERT_NE(lib.open(0), kNoDevice);
  uint8_t buf[64];
  uint32_t length = 64;
  // A null length fails before anything else, since there is nowhere to report a count.
  EXPECT_EQ(lib.read(0, buf, nullptr), 0);
  EXPECT_EQ(lib.write(0, buf, nullptr), 0);
  // A null buffer fails too, and *length is still set to 0.
  EXPECT_EQ(lib.read(0, nullptr, &length), 0);
  EXPECT_EQ(length, 0u);
  length = 5;
  EXPECT_EQ(lib.write(0, nullptr, &length), 0);
  EXPECT_EQ(length, 0u);
  length = 5;
  // Any index but 0 fails the same way.
  EXPECT_EQ(lib.write(3, buf, &length), 0);
}

}  // namespace
