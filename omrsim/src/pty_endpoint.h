// The serial endpoint: a pseudo-terminal in raw mode whose slave side is
// reachable through a symlink that the host opens as its serial port.
#pragma once

#include <string>

#include "endpoint.h"
#include "line_receiver.h"
#include "line_service.h"

namespace omrsim {

class PtyEndpoint : public Endpoint {
 public:
  PtyEndpoint(std::string link_path, ReaderModel& model, Faults& faults, EventLog& log, uint32_t baud,
              int redial_ms);
  ~PtyEndpoint() override;

  // Creates the pty and the symlink; false with a message on failure.
  bool Open(std::string& error);
  const std::string& slave_path() const { return slave_path_; }

  void CollectPoll(std::vector<PollSlot>& slots) override;
  void Tick(int64_t now_us) override;
  std::optional<int64_t> NextDueUs() const override;
  void Shutdown() override;

 private:
  void Close();
  void OnReadable(int64_t now_us);
  void Flush();
  bool HostHasRead() const;

  std::string link_path_;
  EventLog& log_;
  Faults& faults_;
  int redial_ms_;
  SerialLineReceiver receiver_;
  LineService service_;
  int master_ = -1;
  int slave_keepalive_ = -1;  // keeps the line up while no host has it open
  std::string slave_path_;
  Bytes write_buffer_;
  std::optional<int64_t> redial_at_us_;
  bool wrote_since_drop_check_ = false;
  // A drop waits until the host has read what was sent (or a grace time ends).
  std::optional<int64_t> drop_requested_at_us_;
  int64_t next_drop_check_us_ = 0;
};

}  // namespace omrsim
