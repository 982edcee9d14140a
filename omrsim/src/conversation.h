// The reader's side of the link for one line: takes the host's frames in
// order and says which frames go back.
//
// - A message from the host is 1..n frames; each non-last frame is answered
//   'O', the last one with the reader's answer (a 'C' answer code or data).
// - Data go out as 'D' frames of up to 58 bytes; the next one only after the
//   host's ContinueRequest; a RetransmitRequest sends the last frame again.
// - A damaged frame from the host is answered 'T'.
// - Firmware chunks ('D', count 2) while writing is open are answered 'F'
//   (index 1, more follow) or the result of the last chunk (index 2).
// - Firmware backup (USB): StartRequest sends the first block, ContinueRequest
//   the next; blocks are count 2 / index 1 while more follow, index 2 last.
#pragma once

#include <vector>

#include "event_log.h"
#include "faults.h"
#include "frame.h"
#include "line_receiver.h"
#include "reader_model.h"

namespace omrsim {

class Conversation {
 public:
  Conversation(ReaderModel& model, Faults& faults, EventLog& log, LinkKind link);

  // The wire bytes of the frames to send, in order (one frame per element).
  std::vector<Bytes> OnFrame(const ReceivedFrame& received);

  // The line went down: forget the link state; the reader's state stays.
  void Reset();

 private:
  void Emit(const Bytes& clean, std::vector<Bytes>& out);
  void EmitCode(uint8_t code, std::vector<Bytes>& out) { Emit(EncodeAnswerCode(code), out); }
  void EmitReply(const Reply& reply, std::vector<Bytes>& out);
  void EmitNextReplyFrame(std::vector<Bytes>& out);
  bool ReplyGoesOn() const;  // a ContinueRequest has a frame to answer
  void EmitBackupBlock(std::vector<Bytes>& out);
  void Control(uint8_t request, std::vector<Bytes>& out);
  void MessageFrame(const Frame& frame, std::vector<Bytes>& out);
  void FirmwareChunk(const Frame& frame, std::vector<Bytes>& out);
  void DropPendingReply(const char* why);

  ReaderModel& model_;
  Faults& faults_;
  EventLog& log_;
  LinkKind link_;

  // Message being received from the host.
  bool assembling_ = false;
  uint8_t message_count_ = 0;
  uint8_t message_kind_ = 0;
  uint8_t next_index_ = 1;
  Bytes message_;

  // Reply data being sent.
  std::vector<Frame> reply_frames_;
  std::size_t next_reply_frame_ = 0;

  // Firmware backup.
  bool backup_active_ = false;
  std::size_t backup_offset_ = 0;

  Bytes last_sent_;  // undamaged copy of the last frame sent
};

}  // namespace omrsim
