// A transport for unit tests: records every frame the host sends and answers
// from a script. Each waitFrame delivers the next queued chunk (all its bytes
// fed in order), or nothing when the queue is empty, like one USB read.
// A responder, when set, is called for every frame sent and may queue chunks.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <span>
#include <vector>

#include "api/library.h"
#include "link/link.h"

namespace markdev::test {

using Bytes = std::vector<uint8_t>;

// An independent frame encoder for building the reader's answers.
inline Bytes frame(uint8_t count, uint8_t index, uint8_t kind, std::span<const uint8_t> payload) {
  Bytes f(payload.size() + 6);
  f[0] = 0x1B;
  f[1] = count;
  f[2] = index;
  f[3] = kind;
  f[4] = static_cast<uint8_t>(payload.size());
  for (size_t i = 0; i < payload.size(); ++i) f[5 + i] = payload[i];
  uint8_t x = 0;
  for (size_t i = 0; i + 1 < f.size(); ++i) x ^= f[i];
  f.back() = x;
  return f;
}
inline Bytes frame(uint8_t count, uint8_t index, uint8_t kind, std::initializer_list<uint8_t> payload) {
  return frame(count, index, kind, std::span<const uint8_t>(payload.begin(), payload.size()));
}
inline Bytes dataFrame(std::initializer_list<uint8_t> payload) { return frame(1, 1, 'D', payload); }
inline Bytes answer(uint8_t code) { return frame(1, 1, 'C', {code}); }
inline Bytes damaged(Bytes f) {
  f.back() ^= 0xFF;
  return f;
}

class ScriptedTransport : public Transport {
 public:
  std::vector<Bytes> sent;                // every frame the host sent, in order
  std::deque<Bytes> replies;              // chunks delivered by the following waits
  std::function<void(const Bytes&)> onSend;  // may queue replies for a sent frame
  bool blockRequests = true;
  int waits = 0;
  int shortWaits = 0;

  void queue(Bytes chunk) { replies.push_back(std::move(chunk)); }

  void sendFrame(std::span<const uint8_t> f) override {
    sent.emplace_back(f.begin(), f.end());
    if (onSend) onSend(sent.back());
  }
  void waitFrame(Receiver& rx, bool shortWait) override {
    ++waits;
    if (shortWait) ++shortWaits;
    if (replies.empty()) return;
    Bytes chunk = std::move(replies.front());
    replies.pop_front();
    for (uint8_t b : chunk) feedByte(rx, b);
  }
  bool carriesBlockRequests() const override { return blockRequests; }
};

// A connector that hands out one scripted transport as USB or as serial port 1.
class ScriptedConnector : public Connector {
 public:
  explicit ScriptedConnector(ScriptedTransport& t) : t_(t) {}
  bool usbPresent = false;
  bool serial1Present = true;
  int usbOpens = 0;
  int serialOpens = 0;
  Transport* openUsb() override {
    ++usbOpens;
    return usbPresent ? &t_ : nullptr;
  }
  Transport* openSerial(int port) override {
    ++serialOpens;
    return (port == 1 && serial1Present) ? &t_ : nullptr;
  }

 private:
  ScriptedTransport& t_;
};

}  // namespace markdev::test
