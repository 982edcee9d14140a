#include "line_service.h"

#include "endpoint.h"

namespace omrsim {

LineService::LineService(ReaderModel& model, Faults& faults, EventLog& log, LinkKind link, uint32_t baud)
    : conversation_(model, faults, log, link), link_(link), pacer_(baud) {}

void LineService::Reset() {
  conversation_.Reset();
  pacer_.Reset();
  inbound_.clear();
  outbound_.clear();
  outbound_bytes_ = 0;
}

void LineService::FrameArrived(ReceivedFrame frame, int64_t line_end_us) {
  inbound_.push_back(PendingFrame{line_end_us, std::move(frame)});
}

std::vector<Bytes> LineService::Tick(int64_t now_us) {
  while (!inbound_.empty() && inbound_.front().due_us <= now_us) {
    const ReceivedFrame frame = std::move(inbound_.front().frame);
    // The reader answers the moment the frame's last byte is in: the answer's
    // line time starts then, however late this tick runs. Bytes whose time
    // has passed go out at once; none goes out before its time.
    const int64_t answer_from_us = inbound_.front().due_us;
    inbound_.pop_front();
    for (Bytes& wire : conversation_.OnFrame(frame)) {
      // Answers the line has not carried yet are bounded like those the host has not read.
      if (outbound_bytes_ + wire.size() > kMaxUnreadOutput) continue;
      outbound_bytes_ += wire.size();
      if (link_ == LinkKind::kUsb || !pacer_.enabled()) {
        const int64_t due = pacer_.OutboundBytes(answer_from_us, wire.size());
        outbound_.push_back(Pending{due, std::move(wire)});
      } else {
        for (uint8_t byte : wire) outbound_.push_back(Pending{pacer_.OutboundBytes(answer_from_us, 1), Bytes{byte}});
      }
    }
  }
  std::vector<Bytes> ready;
  while (!outbound_.empty() && outbound_.front().due_us <= now_us) {
    outbound_bytes_ -= outbound_.front().bytes.size();
    ready.push_back(std::move(outbound_.front().bytes));
    outbound_.pop_front();
  }
  return ready;
}

std::optional<int64_t> LineService::NextDueUs() const {
  std::optional<int64_t> due;
  if (!inbound_.empty()) due = inbound_.front().due_us;
  if (!outbound_.empty() && (!due || outbound_.front().due_us < *due)) due = outbound_.front().due_us;
  return due;
}

}  // namespace omrsim
