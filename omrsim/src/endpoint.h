// Common shape of the simulator's endpoints, as the poll loop sees them.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "event_log.h"

namespace omrsim {

struct PollSlot {
  int fd;
  short events;
  std::function<void(short revents, int64_t now_us)> on_ready;
};

// Answers that a host leaves unread are kept up to this many bytes, as in a
// reader's output buffer; later ones are lost. The longest reply is far
// smaller (255 frames of at most 64 bytes).
inline constexpr std::size_t kMaxUnreadOutput = 64 * 1024;

// Lets an answer into an endpoint's output while the unread bytes stay within
// kMaxUnreadOutput; notes once when answers start being lost.
class UnreadOutputBound {
 public:
  explicit UnreadOutputBound(const char* lost_note) : lost_note_(lost_note) {}
  bool Admit(std::size_t unread, std::size_t more, EventLog& log) {
    if (unread + more <= kMaxUnreadOutput) {
      overrun_ = false;
      return true;
    }
    if (!overrun_) log.Note(lost_note_);
    overrun_ = true;
    return false;
  }

 private:
  const char* lost_note_;
  bool overrun_ = false;  // answers are being lost: the host reads none
};

class Endpoint {
 public:
  virtual ~Endpoint() = default;
  virtual void CollectPoll(std::vector<PollSlot>& slots) = 0;
  // Timed work: paced bytes, redial after a drop.
  virtual void Tick(int64_t now_us) = 0;
  virtual std::optional<int64_t> NextDueUs() const = 0;
  // Remove what the endpoint created in the file system.
  virtual void Shutdown() = 0;
  // The reader restarted: frames half received and replies half sent are gone.
  virtual void ForgetLinkState() = 0;
};

}  // namespace omrsim
