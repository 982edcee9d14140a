/*
 * Works out when bytes finish crossing a paced line. Each direction keeps the nanosecond time at
 * which its line becomes free, and a transfer starts at the later of now and that time.
 */
#include "pacing.h"

#include <algorithm>

namespace omrsim {

int64_t Pacer::Occupy(int64_t& free_ns, int64_t now_us, std::size_t bytes) const {
  // At 9600 baud one byte adds 10 * 1e9 / 9600 = 1,041,666 ns, and the due time rounds up to 1042
  // us.
  const int64_t line_ns = static_cast<int64_t>(bytes) * 10 * 1'000'000'000 / baud_;
  free_ns = std::max(now_us * 1000, free_ns) + line_ns;
  return (free_ns + 999) / 1000;  // due once the whole line time has passed
}

int64_t Pacer::InboundByte(int64_t now_us) {
  if (baud_ == 0) return now_us;
  return Occupy(inbound_free_ns_, now_us, 1);
}

int64_t Pacer::OutboundBytes(int64_t now_us, std::size_t bytes) {
  if (baud_ == 0) return now_us;
  return Occupy(outbound_free_ns_, now_us, bytes);
}

}  // namespace omrsim
