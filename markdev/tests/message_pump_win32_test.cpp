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

int ticks = 0;
void CALLBACK countTick(HWND, UINT, UINT_PTR, DWORD) { ++ticks; }

// Runs step with a timer that is already due; true when the step dispatched it.
template <typename Step>
bool dispatchesWaitingMessages(Step step) {
  ticks = 0;
  const UINT_PTR timer = SetTimer(nullptr, 0, 1, countTick);
  Sleep(20);
  step();
  KillTimer(nullptr, timer);
  MSG leftOver;
  while (PeekMessageA(&leftOver, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
  }
  return ticks > 0;
}

TEST(MessagePump, EntryPointsDispatchWaitingMessages) {
  ScriptedTransport t;
  ScriptedConnector connector{t};
  auto lib = std::make_unique<Library>();
  lib->connector = &connector;
  t.onSend = [&t](const Bytes& f) { t.queue(f[5] == 0x55 ? dataFrame({0xAA}) : answer('O')); };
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

void CALLBACK callInAgain(HWND, UINT, UINT_PTR, DWORD) {
  if (nested.calls++ > 0) return;
  omrS(*nested.lib, "v/");
  char buffer[1024] = "untouched";
  omrG(*nested.lib, buffer);
  nested.omrG = buffer;
  nested.gyqe = gyqeCall(*nested.lib, "v/");
}

TEST(MessagePump, AHandlerCallingInAgainIsRefusedNotDeadlocked) {
  ScriptedTransport t;
  ScriptedConnector connector{t};
  auto lib = std::make_unique<Library>();
  lib->connector = &connector;
  t.onSend = [&t](const Bytes& f) { t.queue(f[5] == 0x55 ? dataFrame({0xAA}) : answer('O')); };
  nested = Nested{};
  nested.lib = lib.get();
  const UINT_PTR timer = SetTimer(nullptr, 0, 1, callInAgain);
  Sleep(20);
  const std::string outer = gyqeCall(*lib, "R m/");
  KillTimer(nullptr, timer);
  EXPECT_EQ(nested.calls, 1);
  EXPECT_EQ(nested.omrG, "08");
  EXPECT_EQ(nested.gyqe, "08");
  EXPECT_EQ(outer, "U");
  // Only the outer call's frames went out: the connection's probe and the
  // command's own; the refused "v/" sent nothing.
  ASSERT_EQ(t.sent.size(), 2u);
  for (const Bytes& f : t.sent) EXPECT_EQ(f[5], 0x55);
}

TEST(MessagePump, AQuitRequestIsKeptForTheHostsLoop) {
  auto lib = std::make_unique<Library>();
  PostQuitMessage(3);
  omrS(*lib, "R m/");
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
}

}  // namespace
}  // namespace markdev::test
