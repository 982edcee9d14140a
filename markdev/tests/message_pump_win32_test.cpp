// A GUI host stays responsive: the entry points dispatch the calling thread's
// waiting messages (a due timer here), except for a text rejected at once.
#include <windows.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "api/library.h"
#include "scripted_transport.h"

namespace markdev::test {
namespace {

// Runs step with a timer that is already due and whose tick calls onTick.
template <typename Step>
void withDueTimer(TIMERPROC onTick, Step step) {
  const UINT_PTR timer = SetTimer(nullptr, 0, 1, onTick);
  Sleep(20);
  step();
  KillTimer(nullptr, timer);
  MSG leftOver;
  while (PeekMessageA(&leftOver, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
  }
}

int ticks = 0;
void CALLBACK countTick(HWND, UINT, UINT_PTR, DWORD) { ++ticks; }

// True when step dispatched the thread's waiting messages.
template <typename Step>
bool dispatchesWaitingMessages(Step step) {
  ticks = 0;
  withDueTimer(countTick, step);
  return ticks > 0;
}

// A library with a reader on serial port 1 that answers the probe and accepts everything else.
struct MessagePump : ::testing::Test {
  ScriptedTransport t;
  ScriptedConnector connector{t};
  std::unique_ptr<Library> lib = std::make_unique<Library>();
  void SetUp() override {
    lib->connector = &connector;
    t.onSend = [this](const Bytes& f) { t.queue(f[5] == 0x55 ? dataFrame({0xAA}) : answer('O')); };
  }
};

TEST_F(MessagePump, EntryPointsDispatchWaitingMessages) {
  char buffer[1024];
  EXPECT_TRUE(dispatchesWaitingMessages([&] { omrS(*lib, "R m/"); }));
  EXPECT_TRUE(dispatchesWaitingMessages([&] { omrG(*lib, buffer); }));
  EXPECT_STREQ(buffer, "U");
  EXPECT_FALSE(dispatchesWaitingMessages([&] { omrS(*lib, "no slash"); }));
}

// A handler run by the pumping that calls in again on the same thread: it
// must not wait for the lock its own thread holds, and the call in progress
// must go on undisturbed.
struct Nested {
  Library* lib = nullptr;
  int calls = 0;
  std::string omrG, gyqe;
} nested;

void CALLBACK callInAgain(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);  // once: a slow call would see the timer due again
  ++nested.calls;
  omrS(*nested.lib, "v/");
  char buffer[1024] = "untouched";
  omrG(*nested.lib, buffer);
  nested.omrG = buffer;
  nested.gyqe = gyqeCall(*nested.lib, "v/");
}

TEST_F(MessagePump, AHandlerCallingInAgainIsRefusedNotDeadlocked) {
  nested = Nested{};
  nested.lib = lib.get();
  std::string outer;
  withDueTimer(callInAgain, [&] { outer = gyqeCall(*lib, "R m/"); });
  EXPECT_EQ(nested.calls, 1);
  EXPECT_EQ(nested.omrG, "08");
  EXPECT_EQ(nested.gyqe, "08");
  EXPECT_EQ(outer, "U");
  // Only the outer call's frames went out: the connection's probe and the
  // command's own; the refused "v/" sent nothing.
  ASSERT_EQ(t.sent.size(), 2u);
  for (const Bytes& f : t.sent) EXPECT_EQ(f[5], 0x55);
}

TEST_F(MessagePump, AQuitRequestIsKeptForTheHostsLoop) {
  PostQuitMessage(3);
  omrS(*lib, "R m/");
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
}

}  // namespace
}  // namespace markdev::test
