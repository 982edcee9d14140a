#include "pacing.h"

#include <algorithm>

namespace omrsim {

int64_t Pacer::LineMicros(std::size_t bytes) const {
  if (baud_ == 0) return 0;
  return static_cast<int64_t>(bytes) * 10 * 1'000'000 / baud_;
}

int64_t Pacer::InboundByte(int64_t now_us) {
  if (baud_ == 0) return now_us;
  inbound_free_us_ = std::max(now_us, inbound_free_us_) + LineMicros(1);
  return inbound_free_us_;
}

int64_t Pacer::OutboundBytes(int64_t now_us, std::size_t bytes) {
  if (baud_ == 0) return now_us;
  outbound_free_us_ = std::max(now_us, outbound_free_us_) + LineMicros(bytes);
  return outbound_free_us_;
}

}  // namespace omrsim
