/*
 * Decides, for each received frame, sent frame, firmware chunk and stored image, whether to inject
 * a fault, using per-kind counters that start at one with the first event.
 */
#include "faults.h"

namespace omrsim {

Faults::Inbound Faults::OnFrameReceived() {
  ++received_;
  // Silence is tested first: with silent_first 2, frames 1 and 2 are ignored even if answer_t_nth
  // names one of them.
  if (received_ <= options_.silent_first) return Inbound::kIgnore;
  if (options_.silent_after && received_ > *options_.silent_after) return Inbound::kIgnore;
  if (options_.answer_t_nth != 0 && received_ == options_.answer_t_nth) return Inbound::kAnswerDamaged;
  return Inbound::kProcess;
}

void Faults::OnFrameSent(Bytes& wire) {
  ++sent_;
  bool corrupt = options_.corrupt_nth != 0 && sent_ == options_.corrupt_nth;
  // Draw for every frame, so one frame's fate does not shift the others'.
  const double draw = rng_.Unit();
  if (options_.corrupt_rate > 0.0 && draw < options_.corrupt_rate) corrupt = true;
  if (corrupt && !wire.empty()) {
    // Inverts the last wire byte, the check byte, so the frame fails its check.
    wire.back() ^= 0xFF;
    ++corrupted_;
  }
  if (options_.drop_after != 0 && sent_ == options_.drop_after && !dropped_) drop_pending_ = true;
}

std::optional<uint8_t> Faults::OnFirmwareChunk() {
  ++chunks_;
  if (options_.chunk_answer_nth == 0 || chunks_ != options_.chunk_answer_nth) return std::nullopt;
  return options_.chunk_answer_code;
}

bool Faults::OnImageStored(Bytes& image) const {
  // An offset at or past the image's end leaves it untouched.
  if (!options_.store_damage || *options_.store_damage >= image.size()) return false;
  image[*options_.store_damage] ^= 0xFF;
  return true;
}

bool Faults::TakeDropRequest() {
  if (!drop_pending_) return false;
  drop_pending_ = false;
  dropped_ = true;
  return true;
}

}  // namespace omrsim
