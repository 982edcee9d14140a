// Faults the simulator injects on demand, so a host's error paths can be
// exercised. Every decision is counted from the start of the run and, where
// random, drawn from a seeded generator: the same options give the same run.
#pragma once

#include <cstdint>
#include <optional>

#include "frame.h"
#include "rng.h"

namespace omrsim {

// A reply of more than one data frame that never ends: each ContinueRequest
// gets one more frame. kStuck: the index stops one short of the count;
// kCycle: count 255 and the index runs 1..254 over and over.
enum class EndlessData { kOff, kStuck, kCycle };

struct FaultOptions {
  double corrupt_rate = 0.0;            // fraction of sent frames with a wrong check byte
  uint64_t corrupt_nth = 0;             // this sent frame (1-based) goes out damaged; 0 = none
  uint64_t answer_t_nth = 0;            // this received frame is answered 'T'; 0 = none
  std::optional<uint64_t> silent_after; // after this many received frames, answer nothing
  uint64_t silent_first = 0;            // the first this many received frames get no answer
  EndlessData endless_data = EndlessData::kOff;
  uint64_t drop_after = 0;              // after this many sent frames, drop the line once; 0 = never
  uint64_t chunk_answer_nth = 0;        // this firmware chunk (1-based) gets chunk_answer_code; 0 = none
  uint8_t chunk_answer_code = 0;
  std::optional<uint32_t> store_damage;  // a written image is stored with this byte inverted
  uint64_t seed = 1;
};

class Faults {
 public:
  explicit Faults(FaultOptions options = {}) : options_(options), rng_(options.seed ^ 0xFA017ULL) {}

  // Called once per frame received from the host; what to do with it.
  enum class Inbound { kProcess, kAnswerDamaged, kIgnore };
  Inbound OnFrameReceived();

  // Called once per frame the reader sends; may damage the wire bytes.
  void OnFrameSent(Bytes& wire);

  // Called once per firmware chunk received: the answer code that replaces
  // the reader's own, if this is the chunk to fail.
  std::optional<uint8_t> OnFirmwareChunk();

  // Called when a written image has been stored: may damage it. True when
  // it did.
  bool OnImageStored(Bytes& image) const;

  // True once, right after the frame that reaches the drop-after count was sent.
  bool TakeDropRequest();

  EndlessData endless_data() const { return options_.endless_data; }
  uint64_t frames_received() const { return received_; }
  uint64_t frames_sent() const { return sent_; }
  uint64_t frames_corrupted() const { return corrupted_; }

 private:
  FaultOptions options_;
  Rng rng_;
  uint64_t received_ = 0;
  uint64_t sent_ = 0;
  uint64_t corrupted_ = 0;
  uint64_t chunks_ = 0;
  bool drop_pending_ = false;
  bool dropped_ = false;
};

}  // namespace omrsim
