// The USB endpoint: a Unix SEQPACKET socket that the simulated USB interface
// library connects to. Packets (first byte = type):
//   host -> reader  'W' + 1..64 bytes   one bulk OUT transfer
//   reader -> host  'R' + 1..64 bytes   one bulk IN transfer (one frame)
//   host -> reader  'P'                 presence ping, answered 'P' at once
// One connection at a time; a new connection replaces the old one.
#pragma once

#include <string>

#include "endpoint.h"
#include "line_receiver.h"
#include "line_service.h"

namespace omrsim {

class UsbEndpoint : public Endpoint {
 public:
  UsbEndpoint(std::string socket_path, ReaderModel& model, Faults& faults, EventLog& log, uint32_t baud,
              int redial_ms);
  ~UsbEndpoint() override;

  // Starts listening; false with a message on failure.
  bool Plug(std::string& error);
  // Closes the connection and the listening socket and removes the path.
  void Unplug();
  bool plugged() const { return listener_ >= 0; }

  void CollectPoll(std::vector<PollSlot>& slots) override;
  void Tick(int64_t now_us) override;
  std::optional<int64_t> NextDueUs() const override;
  void Shutdown() override;
  void ForgetLinkState() override { service_.Reset(); }

 private:
  void Accept();
  void DropConnection();
  void OnPacket(int64_t now_us);
  void Flush();

  std::string socket_path_;
  EventLog& log_;
  Faults& faults_;
  int redial_ms_;
  UsbTransferReceiver receiver_;
  LineService service_;
  int listener_ = -1;
  int connection_ = -1;
  std::vector<Bytes> send_queue_;  // whole packets
  std::size_t queued_bytes_ = 0;   // their total size
  UnreadOutputBound unread_bound_{"USB host reads no answers: answers lost"};
  std::optional<int64_t> replug_at_us_;
  bool wrote_since_drop_check_ = false;
};

}  // namespace omrsim
