// Line-rate pacing (--baud): 10 bit times per byte, in both directions.
// With pacing off every byte is due at once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace omrsim {

class Pacer {
 public:
  explicit Pacer(uint32_t baud = 0) : baud_(baud) {}

  bool enabled() const { return baud_ != 0; }
  // Line time of n bytes in microseconds.
  int64_t LineMicros(std::size_t bytes) const;
  // A byte from the host was read at now_us: when it has fully arrived on a
  // line that carries one byte after the other.
  int64_t InboundByte(int64_t now_us);
  // n bytes from the reader are ready at now_us: when the last has left.
  int64_t OutboundBytes(int64_t now_us, std::size_t bytes);
  void Reset() { inbound_free_us_ = outbound_free_us_ = 0; }

 private:
  uint32_t baud_;
  int64_t inbound_free_us_ = 0;
  int64_t outbound_free_us_ = 0;
};

}  // namespace omrsim
