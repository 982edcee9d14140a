// An in-process reader for fuzz targets, whose every answer the fuzz input
// chooses: correct answers, silence, late and slow answers, damaged frames,
// 'T' answers, frames of any layout, raw garbage, and data answers that never
// end. Its waits take no real time: a fake clock advances by what each wait
// would have lasted, so the library's per-call limit is exercised as well.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <span>

#include "api/library.h"
#include "link/link.h"

namespace fuzz {

// Bytes on their way to the host, a frame or raw garbage: kept in place, as
// the reader answers thousands of frames per input.
struct Chunk {
  std::array<uint8_t, 72> bytes{};
  size_t size = 0;
  size_t delivered = 0;  // bytes of it the host has already read
  int64_t delayUs = 0;   // when its first byte arrives, counted from the wait's start
  void push(uint8_t b) { bytes[size++] = b; }
};

// The script: bytes read in a cycle, so a short input goes on choosing
// answers for as many frames as the library sends. Empty: every answer correct.
class Script {
 public:
  explicit Script(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint8_t next() { return bytes_.empty() ? 0 : bytes_[pos_++ % bytes_.size()]; }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

// How a reply of several data frames goes on after each continue request.
enum class Endless : uint8_t { No, Stuck, Cycle };

// The fake clock read by the library's call limit (one per process: the
// link's clock hook is a plain function pointer).
struct FakeClock {
  static inline int64_t nowUs = 0;
  static markdev::LinkClock::time_point now() {
    return markdev::LinkClock::time_point(std::chrono::microseconds(nowUs));
  }
};

class FuzzReader : public markdev::Transport {
 public:
  FuzzReader(Script& script, bool usb, Endless endless) : script_(script), usb_(usb), endless_(endless) {}

  // A new call of the library begins: its replies are counted afresh.
  void startCall() { replyFrames_ = 0; }

  void sendFrame(std::span<const uint8_t> frame) override;
  void waitFrame(markdev::Receiver& rx, bool shortWait) override;
  bool carriesBlockRequests() const override { return usb_; }

 private:
  void answer(const Chunk& chunk) { queue_.push_back(chunk); }
  void startReply(uint8_t opcode);
  void continueReply();
  Chunk replyFrame(uint8_t count, uint8_t index);
  Chunk freeFrame();

  Script& script_;
  bool usb_;
  Endless endless_;
  std::deque<Chunk> queue_;
  Chunk lastSent_;          // what a retransmit request gets again (size 0: nothing yet)
  uint8_t replyCount_ = 0;  // the reply in data frames under way (0: none)
  uint8_t replyIndex_ = 0;
  int replyFrames_ = 0;  // frames of the reply under way sent in this call
  int framesAnswered_ = 0;  // in this input; past the budget the reader is silent
};

// A connector handing out the fuzz reader as USB and/or serial port 1.
class FuzzConnector : public markdev::Connector {
 public:
  FuzzConnector(FuzzReader& reader, bool usb, bool serial) : reader_(reader), usb_(usb), serial_(serial) {}
  markdev::Transport* openUsb() override { return usb_ ? &reader_ : nullptr; }
  markdev::Transport* openSerial(int port) override { return port == 1 && serial_ ? &reader_ : nullptr; }

 private:
  FuzzReader& reader_;
  bool usb_;
  bool serial_;
};

}  // namespace fuzz
