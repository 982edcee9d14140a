// Turns the bytes of one line into frames and checks how they arrive:
// - serial: every frame must follow exactly three 00 bytes (the preamble);
// - USB: every bulk transfer must carry exactly one whole frame.
// Anything else is reported as a violation; good frames are still delivered.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "event_log.h"
#include "frame.h"
#include "receiver.h"

namespace omrsim {

struct ReceivedFrame {
  Frame frame;
  bool check_ok = true;
  std::size_t line_bytes = 0;  // bytes of the frame on the line, preamble included
};

class SerialLineReceiver {
 public:
  explicit SerialLineReceiver(EventLog& log) : log_(log) {}
  // Feeds one byte; returns the frame it completed, if any.
  std::optional<ReceivedFrame> Feed(uint8_t byte);
  void Reset();

 private:
  EventLog& log_;
  ReceiverState state_;
  std::size_t zeros_ = 0;        // preamble bytes seen before the current frame
  std::size_t stray_ = 0;        // other bytes outside frames
  std::size_t frame_zeros_ = 0;  // preamble length of the frame being received
};

class UsbTransferReceiver {
 public:
  explicit UsbTransferReceiver(EventLog& log) : log_(log) {}
  // One bulk OUT transfer; returns its frame when it holds one.
  std::optional<ReceivedFrame> Feed(std::span<const uint8_t> transfer);

 private:
  EventLog& log_;
};

}  // namespace omrsim
