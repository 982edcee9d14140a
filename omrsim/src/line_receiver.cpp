/*
 * Wraps the shared frame state machine for both line kinds. The serial receiver keeps its state
 * across bytes and counts zero and other bytes between frames to check the preamble; the USB
 * receiver starts fresh for each transfer and checks that it holds exactly one frame. Both report
 * problems as violations and still return completed frames, damaged ones flagged by check_ok.
 */
#include "line_receiver.h"

#include <string>

namespace omrsim {

namespace {
constexpr std::size_t kPreambleBytes = 3;
}

void SerialLineReceiver::Reset() {
  state_ = ReceiverState{};
  zeros_ = stray_ = frame_zeros_ = 0;
}

std::optional<ReceivedFrame> SerialLineReceiver::Feed(uint8_t byte) {
  const bool was_idle = state_.Idle();
  const RxStep step = FeedReceiver(state_, byte);
  switch (step.event) {
    case RxEvent::kSkipped:
      // Outside a frame, zeros count toward the preamble and any other byte as stray.
      if (byte == 0) ++zeros_;
      else ++stray_;
      return std::nullopt;
    case RxEvent::kLayoutError:
      log_.Violation([&] { return std::string("frame dropped: ") + LayoutErrorText(step.error); });
      if (!state_.Idle()) {  // the failing byte was 0x1B and starts a new frame
        frame_zeros_ = 0;
        log_.Violation("frame started without the 00 00 00 preamble");
      }
      zeros_ = stray_ = 0;
      return std::nullopt;
    case RxEvent::kNone:
      if (was_idle && !state_.Idle()) {  // a frame starts with this 0x1B
        if (stray_ != 0) log_.Violation([&] { return std::to_string(stray_) + " stray bytes before a frame"; });
        if (zeros_ != kPreambleBytes)
          log_.Violation([&] { return "frame preceded by " + std::to_string(zeros_) + " zero bytes instead of 3"; });
        // Kept so the delivered frame's line_bytes adds the preamble to the frame bytes the
        // receiver counted.
        frame_zeros_ = zeros_;
        zeros_ = stray_ = 0;
      }
      return std::nullopt;
    case RxEvent::kFrameGood:
    case RxEvent::kFrameDamaged: {
      ReceivedFrame received{CompletedFrame(state_), step.event == RxEvent::kFrameGood,
                             frame_zeros_ + state_.filled};
      frame_zeros_ = 0;
      return received;
    }
  }
  return std::nullopt;
}

std::optional<ReceivedFrame> UsbTransferReceiver::Feed(std::span<const uint8_t> transfer) {
  // A fresh state per transfer means a frame split over two transfers is never joined.
  ReceiverState state;
  std::optional<ReceivedFrame> result;
  std::size_t skipped = 0, after = 0;
  for (uint8_t byte : transfer) {
    if (result) {
      // Bytes after a completed frame are only counted, not parsed.
      ++after;
      continue;
    }
    const RxStep step = FeedReceiver(state, byte);
    if (step.event == RxEvent::kSkipped) ++skipped;
    if (step.event == RxEvent::kLayoutError)
      log_.Violation([&] { return std::string("frame dropped: ") + LayoutErrorText(step.error); });
    if (step.event == RxEvent::kFrameGood || step.event == RxEvent::kFrameDamaged)
      result = ReceivedFrame{CompletedFrame(state), step.event == RxEvent::kFrameGood, state.filled};
  }
  if (skipped != 0)
    log_.Violation([&] { return std::to_string(skipped) + " bytes before the frame in a USB transfer"; });
  if (after != 0) log_.Violation([&] { return std::to_string(after) + " bytes after the frame in a USB transfer"; });
  if (!result && !state.Idle()) log_.Violation("USB transfer ends inside a frame");
  if (!result && state.Idle() && skipped == 0) log_.Violation("USB transfer without a frame");
  return result;
}

}  // namespace omrsim
