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
  // A byte from the host was read at now_us: when it has fully arrived on a
  // line that carries one byte after the other.
  int64_t InboundByte(int64_t now_us);
  // n bytes from the reader are ready at now_us: when the last has left.
  int64_t OutboundBytes(int64_t now_us, std::size_t bytes);
  void Reset() { inbound_free_ns_ = outbound_free_ns_ = 0; }

 private:
  // The line is kept in nanoseconds: at 115200 baud a byte takes 86.8 us,
  // and whole microseconds per byte would run the line 1 % too fast.
  int64_t Occupy(int64_t& free_ns, int64_t now_us, std::size_t bytes) const;

  uint32_t baud_;
  int64_t inbound_free_ns_ = 0;
  int64_t outbound_free_ns_ = 0;
};

}  // namespace omrsim
