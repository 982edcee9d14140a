// The serial endpoint: a pseudo-terminal in raw mode whose slave side is
// reachable through a symlink that the host opens as its serial port.
//
// The simulator holds only the master side: a host that opens the port
// exclusively (TIOCEXCL) must be able to open it again after closing it, and
// on a pty the exclusive flag lasts as long as the pty exists, so shortly after
// the last host closed the port the endpoint moves the link to a fresh pty. While no host has
// the slave open the master reports a hang-up; the endpoint then looks again
// when the slave is opened (inotify, with a few-millisecond check as backup).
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
  // Switched off and on: what the host sent meanwhile never reached the
  // reader, and answers not yet on the line are gone.
  void ForgetLinkState() override;

 private:
  void Close();
  // A new pty behind the same link.
  bool Renew(std::string& error);
  void WatchSlave();
  void OnSlaveEvents(int64_t now_us);
  void OnReady(short revents, int64_t now_us);
  void OnReadable(int64_t now_us);
  void HostLeft(int64_t now_us);
  void Flush();

  std::string link_path_;
  EventLog& log_;
  Faults& faults_;
  int redial_ms_;
  SerialLineReceiver receiver_;
  LineService service_;
  int master_ = -1;
  int inotify_ = -1;  // opens and closes of the slave, to see a host come and go
  int watch_ = -1;
  std::string slave_path_;
  Bytes write_buffer_;
  bool host_away_ = false;        // no host has the slave open
  bool host_seen_ = false;        // a host has had this pty open
  std::optional<int64_t> renew_at_us_;  // move to a fresh pty unless a host comes back
  int64_t next_presence_check_us_ = 0;
  std::optional<int64_t> redial_at_us_;
  bool wrote_since_drop_check_ = false;
  UnreadOutputBound unread_bound_{"serial host reads no answers: answers lost"};
  std::optional<int64_t> drop_at_us_;  // the line drops once the host had time to read
};

}  // namespace omrsim
