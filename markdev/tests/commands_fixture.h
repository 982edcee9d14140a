// A library over a scripted transport, for driving command texts through the
// dispatch and reading back what went onto the link.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "commands/dispatch.h"
#include "scripted_transport.h"

namespace markdev::test {

inline Bytes payloadOf(const Bytes& sentFrame) {
  if (sentFrame.size() < 6) return {};
  return Bytes(sentFrame.begin() + 5, sentFrame.begin() + 5 + sentFrame[4]);
}

inline constexpr uint32_t kDefaultKey = 0x4F4D5231;
inline constexpr uint8_t kThursday = 5;

class CommandsTest : public testing::Test {
 protected:

  std::unique_ptr<Library> libHolder = std::make_unique<Library>();
  Library& lib = *libHolder;
  ScriptedTransport t;

  void SetUp() override {
    lib.link.transport = &t;
    lib.readerConnected = true;
    lib.statusText = "OK";  // what the entry check leaves
    lib.authKey = kDefaultKey;
    lib.weekdayNow = []() -> int { return kThursday; };
    answerEveryFrame([](const Bytes&) { return answer('O'); });
  }

  // The reader's answer to every frame the host sends, chosen by its payload.
  void answerEveryFrame(std::function<Bytes(const Bytes& payload)> reply) {
    t.onSend = [this, reply](const Bytes& f) {
      Bytes r = reply(payloadOf(f));
      if (!r.empty()) t.queue(std::move(r));
    };
  }
  void readerSilent() { t.onSend = nullptr; }

  // As the entry does: the raw text stays reachable, the dispatch gets it up
  // to its first NUL.
  void run(std::string_view raw) {
    lib.currentCommand = reinterpret_cast<const uint8_t*>(raw.data());
    dispatchCommand(lib, raw.substr(0, raw.find('\0')));
  }

  // Leaves bytes in rxData through an exchange, as an earlier command would;
  // the record of sent frames starts empty again.
  void leaveInRxData(const Bytes& data) {
    auto keep = std::move(t.onSend);
    t.onSend = [this, &data](const Bytes&) { t.queue(frame(1, 1, 'D', data)); };
    run("R fv/");
    t.onSend = std::move(keep);
    t.sent.clear();
  }

  std::vector<Bytes> sentPayloads() const {
    std::vector<Bytes> out;
    for (const Bytes& f : t.sent) out.push_back(payloadOf(f));
    return out;
  }
};

}  // namespace markdev::test
