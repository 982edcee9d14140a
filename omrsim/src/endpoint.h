// Common shape of the simulator's endpoints, as the poll loop sees them.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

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
