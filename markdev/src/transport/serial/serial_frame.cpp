// Sending a frame: the same on every platform, over the port's own
// discardInput and writeAll.
#include <array>
#include <cstring>

#include "transport/serial/serial_port.h"

namespace markdev {
namespace {

constexpr std::array<uint8_t, 3> kPreamble{0x00, 0x00, 0x00};

}  // namespace

void SerialPort::sendFrame(std::span<const uint8_t> frame) {
  if (!isOpen() || frame.size() > kMaxFrameSize) return;
  // Bytes that came in since the last wait belong to no exchange: the receiver
  // starts afresh with every transmission, so they are dropped, not taken as
  // the answer to this frame.
  discardInput();
  // Preamble and frame in one write: the same bytes on the line, one system call.
  std::array<uint8_t, kPreamble.size() + kMaxFrameSize> block{};
  std::memcpy(block.data(), kPreamble.data(), kPreamble.size());
  std::memcpy(block.data() + kPreamble.size(), frame.data(), frame.size());
  writeAll(block.data(), kPreamble.size() + frame.size());
}

}  // namespace markdev
