/*
 * Turns each frame the host sends into the frames the reader sends back, keeping link state
 * between calls: a host message being assembled, a data reply handed out one frame per
 * ContinueRequest, a firmware backup in progress, and the last frame sent. OnFrame logs the frame
 * when tracing, lets Faults drop it or force the damaged-answer code, answers a bad check byte
 * with that code, then routes to Control, FirmwareChunk or MessageFrame. Finished messages and
 * firmware chunks go to ReaderModel, and EmitReply turns its Reply into a code frame or data
 * frames. Every outgoing frame passes through Emit, which records its clean copy and applies send
 * faults.
 */
#include "conversation.h"

#include <algorithm>
#include <string>

#include "firmware_image.h"

namespace omrsim {

namespace {

// Only a 1/1 command frame whose single byte is one of the three control values counts; any other
// one-byte command is handled as a message.
bool IsControlFrame(const Frame& f) {
  if (f.kind != kKindCommand || f.count != 1 || f.index != 1 || f.payload.size() != 1) return false;
  const uint8_t p = f.payload[0];
  return p == kControlContinue || p == kControlRetransmit || p == kControlStart;
}

std::string Describe(const Frame& f) {
  return "frame " + std::to_string(f.index) + "/" + std::to_string(f.count) + " kind '" +
         static_cast<char>(f.kind) + "' length " + std::to_string(f.payload.size());
}

}  // namespace

Conversation::Conversation(ReaderModel& model, Faults& faults, EventLog& log, LinkKind link)
    : model_(model), faults_(faults), log_(log), link_(link) {}

// message_count_ and message_kind_ are left alone because they are read only while assembling_ is
// set.
void Conversation::Reset() {
  assembling_ = false;
  message_.clear();
  next_index_ = 1;
  reply_frames_.clear();
  next_reply_frame_ = 0;
  backup_active_ = false;
  backup_offset_ = 0;
  last_sent_.clear();
}

// last_sent_ keeps the undamaged frame, so a retransmit resends clean bytes even when Faults
// damaged the first copy; comparing wire with clean shows whether damage was applied.
void Conversation::Emit(const Bytes& clean, std::vector<Bytes>& out) {
  last_sent_ = clean;
  Bytes wire = clean;
  faults_.OnFrameSent(wire);
  log_.Note([&] { return "tx " + HexBytes(wire.data(), wire.size(), kMaxFrameBytes); });
  if (wire != clean) log_.Note("fault: frame sent with a damaged check byte");
  out.push_back(std::move(wire));
}

// Logs only when frames were still unsent, and also ends any backup in progress.
void Conversation::DropPendingReply(const char* why) {
  if (next_reply_frame_ < reply_frames_.size())
    log_.Note([&] {
      return std::string("reply abandoned after ") + std::to_string(next_reply_frame_) + " of " +
             std::to_string(reply_frames_.size()) + " frames: " + why;
    });
  reply_frames_.clear();
  next_reply_frame_ = 0;
  backup_active_ = false;
}

std::vector<Bytes> Conversation::OnFrame(const ReceivedFrame& received) {
  std::vector<Bytes> out;
  // The frame is shown only when tracing: building the text costs more than the
  // frame's handling.
  if (auto wire = log_.tracing() ? EncodeFrame(received.frame) : std::nullopt) {
    // A damaged frame is shown without its check byte, which was not kept.
    const std::size_t shown = received.check_ok ? wire->size() : wire->size() - 1;
    log_.Note(std::string("rx ") + HexBytes(wire->data(), shown, kMaxFrameBytes) +
              (received.check_ok ? "" : " ?? (check byte wrong)"));
  }
  // Faults act before the check byte is looked at; an ignored frame gets no answer and leaves all
  // link state as it was.
  switch (faults_.OnFrameReceived()) {
    case Faults::Inbound::kIgnore:
      log_.Note("fault: silent, frame ignored");
      return out;
    case Faults::Inbound::kAnswerDamaged:
      log_.Note("fault: frame answered 'T'");
      EmitCode(kAnswerDamaged, out);
      return out;
    case Faults::Inbound::kProcess:
      break;
  }
  const Frame& frame = received.frame;
  if (!received.check_ok) {
    log_.Note([&] { return "damaged " + Describe(frame) + ", answered 'T'"; });
    EmitCode(kAnswerDamaged, out);
    return out;
  }
  // A 'D' frame with count 2 is a firmware chunk only while the model has writing open; otherwise
  // it is handled as an ordinary message.
  if (IsControlFrame(frame)) {
    Control(frame.payload[0], out);
  } else if (frame.kind == kKindData && frame.count == 2 && model_.FirmwareWriteOpen()) {
    FirmwareChunk(frame, out);
  } else {
    MessageFrame(frame, out);
  }
  return out;
}

void Conversation::Control(uint8_t request, std::vector<Bytes>& out) {
  // A RetransmitRequest asks again for the answer to the frame just taken;
  // the host's message goes on after it with its next frame.
  if (assembling_ && request != kControlRetransmit) {
    log_.Violation("control frame in the middle of a message from the host");
    assembling_ = false;
  }
  switch (request) {
    case kControlContinue:
      // Reply frames come before backup blocks; with neither, the request is refused and any
      // finished reply is forgotten.
      if (ReplyGoesOn()) {
        EmitNextReplyFrame(out);
      } else if (backup_active_) {
        EmitBackupBlock(out);
      } else {
        log_.Violation(reply_frames_.empty() ? "ContinueRequest with no reply in progress"
                                             : "ContinueRequest after the last frame of the reply");
        reply_frames_.clear();
        next_reply_frame_ = 0;
        EmitCode(kAnswerRefused, out);
      }
      return;
    case kControlRetransmit:
      // With nothing sent yet, no frame goes back at all, not even a refusal.
      if (last_sent_.empty()) {
        log_.Violation("RetransmitRequest before the reader sent anything");
        return;
      }
      log_.Note("retransmitting the last frame");
      Emit(last_sent_, out);
      return;
    case kControlStart:
      if (link_ == LinkKind::kSerial) {
        log_.Violation("StartRequest on the serial line (backup is USB only); not answered");
        return;
      }
      DropPendingReply("backup started");
      backup_active_ = true;
      backup_offset_ = 0;
      EmitBackupBlock(out);
      return;
    default:
      return;
  }
}

// Blocks hold up to kMaxPayload bytes with count always 2; a 130-byte image goes out as 58 and 58
// with index 1, then 14 with index 2. An empty image, or one already fully sent, is refused.
void Conversation::EmitBackupBlock(std::vector<Bytes>& out) {
  const Bytes& image = model_.Firmware();
  if (backup_offset_ >= image.size()) {
    backup_active_ = false;
    log_.Violation("ContinueRequest after the last backup block");
    EmitCode(kAnswerRefused, out);
    return;
  }
  const std::size_t size = std::min(kMaxPayload, image.size() - backup_offset_);
  const bool last = backup_offset_ + size >= image.size();
  Frame block{2, static_cast<uint8_t>(last ? 2 : 1), kKindData,
              Bytes(image.begin() + static_cast<std::ptrdiff_t>(backup_offset_),
                    image.begin() + static_cast<std::ptrdiff_t>(backup_offset_ + size))};
  backup_offset_ += size;
  if (last) backup_active_ = false;
  Emit(*EncodeFrame(block), out);
}

// Index 1 means more chunks follow and index 2 the last; a chunk fault abandons writing and sends
// its code instead. After an accepted last chunk the stored-image fault runs before the save to
// image_out, so the saved file holds the altered image.
void Conversation::FirmwareChunk(const Frame& frame, std::vector<Bytes>& out) {
  if (assembling_) {
    log_.Violation("firmware chunk in the middle of a message");
    assembling_ = false;
  }
  DropPendingReply("firmware chunk");
  if (const auto code = faults_.OnFirmwareChunk()) {
    log_.Note([&] {
      return std::string("fault: firmware chunk answered '") + static_cast<char>(*code) +
             "'; writing abandoned, the old image stays";
    });
    model_.AbandonFirmwareWrite();
    EmitCode(*code, out);
    return;
  }
  const Reply reply = model_.FirmwareChunk(frame.index == 2, frame.payload);
  if (frame.index == 2 && reply == Reply::Code(kAnswerAccepted) &&
      faults_.OnImageStored(model_.mutable_state().firmware))
    log_.Note("fault: the stored image differs from the written one");
  if (frame.index == 2 && reply == Reply::Code(kAnswerAccepted) && !model_.config().image_out.empty() &&
      !SaveFirmwareImage(model_.config().image_out, model_.Firmware()))
    log_.Note("the stored image could not be written to " + model_.config().image_out);
  EmitReply(reply, out);
}

// Any message frame drops an unsent reply. A continuing frame must match count, kind and the next
// index: for a 3-frame command, 1/3 and 2/3 are answered accepted and 3/3 hands the joined payload
// to the model.
void Conversation::MessageFrame(const Frame& frame, std::vector<Bytes>& out) {
  DropPendingReply("new message from the host");
  if (frame.kind == kKindStatus) {
    log_.Violation("host sent a status ('S') frame");
    assembling_ = false;
    EmitCode(kAnswerRefused, out);
    return;
  }
  if (assembling_ && frame.index == 1) {
    log_.Violation("message started again before its last frame");
    assembling_ = false;
  }
  if (!assembling_) {
    if (frame.index != 1) {
      log_.Violation([&] { return "message begins with " + Describe(frame); });
      EmitCode(kAnswerRefused, out);
      return;
    }
    assembling_ = true;
    message_count_ = frame.count;
    message_kind_ = frame.kind;
    next_index_ = 1;
    message_.clear();
  } else if (frame.count != message_count_ || frame.kind != message_kind_ || frame.index != next_index_) {
    log_.Violation([&] {
      return Describe(frame) + " does not continue the message (expected index " + std::to_string(next_index_) + "/" +
             std::to_string(message_count_) + ")";
    });
    assembling_ = false;
    EmitCode(kAnswerRefused, out);
    return;
  }
  // A short non-last frame is only logged; its bytes are still added.
  if (frame.index < frame.count && frame.payload.size() != kMaxPayload)
    log_.Violation([&] { return Describe(frame) + ": frames before the last must carry 58 bytes"; });
  message_.insert(message_.end(), frame.payload.begin(), frame.payload.end());
  ++next_index_;
  if (frame.index < frame.count) {
    EmitCode(kAnswerAccepted, out);
    return;
  }
  assembling_ = false;
  // Command frames go to Command with the link kind; other kinds, including 'D' frames outside a
  // firmware write, go to DataMessage.
  const Reply reply = frame.kind == kKindCommand ? model_.Command(message_, link_) : model_.DataMessage(message_);
  EmitReply(reply, out);
}

// Splits the data, cut to kMaxMessageBytes, into ceil(size / 58) frames: 130 bytes make 58, 58 and
// 14, and empty data makes one frame holding a single 0. Only the first is sent now, the rest one
// per ContinueRequest.
void Conversation::EmitReply(const Reply& reply, std::vector<Bytes>& out) {
  if (reply.kind == Reply::Kind::kCode) {
    EmitCode(reply.code, out);
    return;
  }
  // Replies are at most 255 frames; the model never builds a longer one.
  const std::size_t size = std::min(reply.data.size(), kMaxMessageBytes);
  const std::size_t count = std::max<std::size_t>(1, (size + kMaxPayload - 1) / kMaxPayload);
  reply_frames_.clear();
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t from = i * kMaxPayload;
    const std::size_t to = std::min(size, from + kMaxPayload);
    Bytes chunk = from < to ? Bytes(reply.data.begin() + static_cast<std::ptrdiff_t>(from),
                                    reply.data.begin() + static_cast<std::ptrdiff_t>(to))
                            : Bytes{0};
    reply_frames_.push_back(
        Frame{static_cast<uint8_t>(count), static_cast<uint8_t>(i + 1), kKindData, std::move(chunk)});
  }
  next_reply_frame_ = 0;
  EmitNextReplyFrame(out);
}

bool Conversation::ReplyGoesOn() const {
  if (next_reply_frame_ < reply_frames_.size()) return true;
  // With an endless-data fault, a multi-frame reply never runs out.
  return faults_.endless_data() != EndlessData::kOff && reply_frames_.size() > 1;
}

// k modulo n wraps, so endless modes repeat frames. Stuck with n 3 gives indices 1, 2, 2, 2 and
// never 3; cycle sets count 255 and indices 1..254, so k 254 yields index 1 again.
void Conversation::EmitNextReplyFrame(std::vector<Bytes>& out) {
  const std::size_t k = next_reply_frame_++;
  const std::size_t n = reply_frames_.size();
  Frame f = reply_frames_[k % n];
  if (n > 1) {
    switch (faults_.endless_data()) {
      case EndlessData::kOff:
        break;
      case EndlessData::kStuck:
        f.index = static_cast<uint8_t>(std::min(k + 1, n - 1));
        if (k + 1 >= n) log_.Note("fault: endless reply, index stuck");
        break;
      case EndlessData::kCycle:
        f.count = 255;
        f.index = static_cast<uint8_t>(k % 254 + 1);
        log_.Note("fault: endless reply, index cycling");
        break;
    }
  }
  Emit(*EncodeFrame(f), out);
}

}  // namespace omrsim
