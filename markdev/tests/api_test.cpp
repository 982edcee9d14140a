// The entry check, the connection step and the hand-over of results.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "api/library.h"
#include "scripted_transport.h"

namespace markdev::test {
namespace {

struct ApiFixture : ::testing::Test {
  ScriptedTransport t;
  ScriptedConnector connector{t};
  std::unique_ptr<Library> lib = std::make_unique<Library>();
  char buffer[1024];

  void SetUp() override {
    lib->connector = &connector;
    std::memset(buffer, 0x7E, sizeof buffer);
  }
  std::string reply(const char* text) {
    omrS(*lib, text);
    omrG(*lib, buffer);
    return buffer;
  }
  // A reader on serial port 1 that answers the probe and accepts everything else.
  void onlineReader() {
    t.onSend = [this](const Bytes& f) { t.queue(f[5] == 0x55 ? dataFrame({0xAA}) : answer('O')); };
  }
};

TEST_F(ApiFixture, NothingHappensBeforeAReaderIsFound) {
  omrG(*lib, buffer);
  EXPECT_STREQ(buffer, "08");
  // A text without "/" is rejected before any connection attempt.
  for (const char* text : {"", "R gcv", static_cast<const char*>(nullptr)}) {
    EXPECT_EQ(reply(text), "08");
    EXPECT_EQ(lib->statusText, "06");
  }
  EXPECT_EQ(connector.usbOpens + connector.serialOpens, 0);
  // No reader anywhere: USB, then port 1, then port 2 are tried.
  connector.serial1Present = false;
  EXPECT_EQ(reply("R gcv/"), "08");
  EXPECT_EQ(connector.usbOpens, 1);
  EXPECT_EQ(connector.serialOpens, 2);
}

TEST_F(ApiFixture, FreshSerialConnectionLeavesTheProbeResult) {
  onlineReader();
  EXPECT_EQ(reply("Z/"), "U");  // no handler takes "Z/"
  EXPECT_EQ(t.sent.size(), 1u);
  EXPECT_EQ(t.shortWaits, 1);
  EXPECT_EQ(reply("Z/"), "OK");  // the connection stays: no second probe
  EXPECT_EQ(t.sent.size(), 1u);
  EXPECT_EQ(reply("a/b"), "OK");  // "/" anywhere passes the check
  EXPECT_EQ(reply("WC no slash"), "NO");  // "WC" needs no "/"
  EXPECT_EQ(reply("no slash"), "06");  // rejected, and reported as such once connected
}

TEST_F(ApiFixture, ProbeAnsweredWithAnotherByteFailsThePort) {
  t.onSend = [this](const Bytes&) { t.queue(dataFrame({0x3F})); };
  EXPECT_EQ(reply("R m/"), "08");
  EXPECT_EQ(lib->statusText, "3F");
  EXPECT_FALSE(lib->readerConnected);
}

TEST_F(ApiFixture, UsbIsOpenedForEveryCommandAndFallsBackToSerial) {
  connector.usbPresent = true;
  onlineReader();
  EXPECT_EQ(reply("Z/"), "OK");  // no probe over USB
  EXPECT_EQ(reply("Z/"), "OK");
  EXPECT_EQ(connector.usbOpens, 2);
  EXPECT_TRUE(t.sent.empty());
  connector.usbPresent = false;  // unplugged: port 1 answers the probe
  EXPECT_EQ(reply("Z/"), "U");
  EXPECT_EQ(connector.usbOpens, 3);
  EXPECT_EQ(connector.serialOpens, 1);
}

TEST_F(ApiFixture, ReadBackWindows) {
  onlineReader();
  reply("Z/");
  for (size_t i = 0; i < kDataBufferSize; ++i) lib->link.rxData[i] = static_cast<uint8_t>(i % 251 + 1);
  lib->link.rxDirty = kDataBufferSize;
  auto byteAt = [this](size_t position1) { return static_cast<char>(lib->link.rxData[position1 - 1]); };

  const std::string r10 = "r A 010" + std::string(10, ' ') + "/";  // 18 characters from position 10
  omrS(*lib, r10.c_str());
  omrG(*lib, buffer);
  for (size_t i = 0; i < 18; ++i) ASSERT_EQ(buffer[i], byteAt(10 + i)) << i;
  EXPECT_EQ(lib->replyText.size(), 18u);
  EXPECT_EQ(lib->statusText, "OK");  // untouched by the read-back
  EXPECT_EQ(static_cast<unsigned char>(buffer[18]), 0x7E);  // nothing written after the window

  // No digit: the start stays, the length is the text's.
  std::memset(buffer, 0x7E, sizeof buffer);
  omrS(*lib, "r/");
  omrG(*lib, buffer);
  EXPECT_EQ(buffer[0], byteAt(10));
  EXPECT_EQ(buffer[1], byteAt(11));
  EXPECT_EQ(buffer[2], 0x7E);  // nothing of the status text after a window shorter than it
  omrS(*lib, "001/");
  omrG(*lib, buffer);
  EXPECT_EQ(std::string(buffer, 4), std::string({byteAt(1), byteAt(2), byteAt(3), byteAt(4)}));

  // "ALL" anywhere: positions 1..8192.
  omrS(*lib, "r 5 ALL/");
  std::vector<char> big(8193, 0x7E);
  omrG(*lib, big.data());
  EXPECT_EQ(big[8191], byteAt(8192));
  EXPECT_EQ(big[8192], 0x7E);
  // Calling OmrG again hands out the same bytes.
  std::vector<char> again(8193, 0x7E);
  omrG(*lib, again.data());
  EXPECT_EQ(big, again);
}

TEST_F(ApiFixture, ReadBackEdgesNeverLeaveTheBuffer) {
  onlineReader();
  reply("Z/");
  lib->link.rxData.fill(0x55);
  lib->link.rxDirty = kDataBufferSize;
  // Start 999 and a length that runs past the end: the part outside yields 0.
  std::string longText = "r 999" + std::string(65000, ' ') + "/";
  omrS(*lib, longText.c_str());
  std::vector<char> out(longText.size(), 0x7E);
  omrG(*lib, out.data());
  const size_t inside = kDataBufferSize - 998;
  EXPECT_EQ(out[inside - 1], 0x55);
  EXPECT_EQ(out[inside], 0);
  EXPECT_EQ(out.back(), 0);
  // Start 000 is before the first byte.
  omrS(*lib, "000/");
  omrG(*lib, buffer);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[1], 0x55);
  // Three characters from the first digit that are not a number: rejected, no old window.
  for (const char* text : {"r 5/", "r 12", "9x9/"}) {
    EXPECT_EQ(reply(text), "06") << text;
    EXPECT_FALSE(lib->readBackMode) << text;
  }
}

TEST_F(ApiFixture, ReadBackWritesNothingPastTheWindow) {
  onlineReader();
  reply("Z/");
  lib->link.rxData[0] = 'a';
  lib->link.rxData[1] = 'b';
  lib->link.rxDirty = 2;
  // A 2-byte buffer that ends where an inaccessible page begins: one byte more
  // (the status text's NUL) is a fault.
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* map = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  char* base = static_cast<char*>(map);
  ASSERT_EQ(mprotect(base + page, page, PROT_NONE), 0);
  char* window = base + page - 2;
  omrS(*lib, "001/");  // start 1 ...
  omrS(*lib, "r/");    // ... kept; the length is 2
  omrG(*lib, window);
  EXPECT_EQ(std::string(window, 2), "ab");
  EXPECT_EQ(lib->replyText, "ab");
  munmap(map, 2 * page);
}

TEST_F(ApiFixture, CallsFromSeveralThreadsEachGetTheirOwnReply) {
  // Each thread sends a command whose reply no other thread's command gives.
  t.onSend = [this](const Bytes& f) {
    switch (f[5]) {
      case 0x55: t.queue(dataFrame({0xAA})); break;  // online probe
      case 0x60: t.queue(dataFrame({42})); break;    // line count
      case 0x68: t.queue(dataFrame({0x07})); break;  // gray read: paper jam
      default: t.queue(answer('O')); break;
    }
  };
  const std::pair<const char*, const char*> calls[] = {
      {"R m/", "U"}, {"R A/", "42"}, {"R h/", "07"}, {"no slash", "06"}};
  gyqeCall(*lib, "Z/");  // connected before the threads start
  std::vector<std::string> wrong[4];
  std::vector<std::thread> threads;
  for (int k = 0; k < 4; ++k) {
    threads.emplace_back([&, k] {
      for (int i = 0; i < 300; ++i) {
        const std::string got = gyqeCall(*lib, calls[k].first);
        if (got != calls[k].second) wrong[k].push_back(got);
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(wrong[k].empty()) << calls[k].first << ": " << wrong[k].front();
}

TEST_F(ApiFixture, GyqeHoldsTheWholeReply) {
  onlineReader();
  gyqeCall(*lib, "Z/");
  EXPECT_STREQ(gyqeCall(*lib, "Z/"), "OK");
  lib->link.rxData.fill('a');
  lib->link.rxDirty = kDataBufferSize;
  lib->link.rxData[3000] = 0;
  const std::string text = "r 001" + std::string(4000, ' ') + "/";
  const char* got = gyqeCall(*lib, text.c_str());
  EXPECT_EQ(std::strlen(got), 3000u);  // seen up to the first NUL
  EXPECT_EQ(lib->replyText.size(), text.size());
}

}  // namespace
}  // namespace markdev::test
