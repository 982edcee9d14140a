// An in-process reader for fuzz targets, whose every answer the fuzz input
// chooses: correct answers, silence, late and slow answers, damaged frames,
// 'T' answers, frames of any layout, raw garbage, and data answers that never
// end. Its waits take no real time: a fake clock advances by what each wait
// would have lasted, so the library's per-call limit is exercised as well.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "api/library.h"
#include "link/link.h"

namespace fuzz {

using Bytes = std::vector<uint8_t>;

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

  void sendFrame(std::span<const uint8_t> frame) override;
  void waitFrame(markdev::Receiver& rx, bool shortWait) override;
  bool carriesBlockRequests() const override { return usb_; }

 private:
  struct Chunk {
    Bytes bytes;
    int64_t delayUs = 0;  // when its first byte arrives, counted from the wait's start
  };

  void answer(const Bytes& frame, int64_t delayUs = 0) { queue_.push_back({frame, delayUs}); }
  void startReply(uint8_t opcode);
  void continueReply();
  Bytes replyFrame(uint8_t count, uint8_t index);
  Bytes freeFrame();

  Script& script_;
  bool usb_;
  Endless endless_;
  std::deque<Chunk> queue_;
  Bytes lastSent_;          // what a retransmit request gets again
  uint8_t replyCount_ = 0;  // the reply in data frames under way (0: none)
  uint8_t replyIndex_ = 0;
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
