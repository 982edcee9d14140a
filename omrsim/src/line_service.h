// What every endpoint does between its file descriptor and the conversation:
// holds received frames until the line time has passed (pacing), runs the
// conversation, and releases the reader's bytes at the line rate.
#pragma once

#include <deque>
#include <optional>

#include "conversation.h"
#include "pacing.h"

namespace omrsim {

class LineService {
 public:
  // serial: output leaves byte by byte; USB: one whole frame per transfer.
  LineService(ReaderModel& model, Faults& faults, EventLog& log, LinkKind link, uint32_t baud);

  // A frame whose last byte reaches the reader at line_end_us.
  void FrameArrived(ReceivedFrame frame, int64_t line_end_us);
  // Runs due frames through the conversation; returns output that is due:
  // for serial, bytes to write; for USB, whole frames (one per element).
  std::vector<Bytes> Tick(int64_t now_us);
  // Earliest time something is due, if anything is pending.
  std::optional<int64_t> NextDueUs() const;
  void Reset();
  bool OutputPending() const { return !outbound_.empty(); }
  // So many frames wait for their line time that the host sends faster than
  // the line carries: the endpoint reads nothing more until they are taken,
  // and the host's writes wait as on a real line.
  bool InboundFull() const { return inbound_.size() >= kMaxWaitingFrames; }

  Pacer& pacer() { return pacer_; }

 private:
  static constexpr std::size_t kMaxWaitingFrames = 64;

  struct Pending {
    int64_t due_us;
    Bytes bytes;
  };
  struct PendingFrame {
    int64_t due_us;
    ReceivedFrame frame;
  };

  Conversation conversation_;
  LinkKind link_;
  Pacer pacer_;
  std::deque<PendingFrame> inbound_;
  std::deque<Pending> outbound_;
  std::size_t outbound_bytes_ = 0;  // in outbound_
};

}  // namespace omrsim
