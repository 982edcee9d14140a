/*
 * Serves the reader over a Unix SEQPACKET socket. Plug opens a nonblocking listener, and
 * CollectPoll registers that listener and the single connection with the poll loop; their
 * callbacks accept a host, read a packet or flush queued packets. Incoming 'W' transfers go
 * through the transfer receiver into the LineService. Tick takes answer frames from that service,
 * prefixes each with 'R' and queues it. Dropping the connection empties the queue and resets the
 * service. A drop fault is taken only once all output has gone; it unplugs the socket and sets a
 * replug time redial_ms later, which Tick acts on.
 */
#include "usb_endpoint.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace omrsim {

namespace {
// Largest payload of one bulk transfer, counted after the packet's type byte.
constexpr std::size_t kMaxTransfer = 64;
}

UsbEndpoint::UsbEndpoint(std::string socket_path, ReaderModel& model, Faults& faults, EventLog& log,
                         uint32_t baud, int redial_ms)
    : socket_path_(std::move(socket_path)),
      log_(log),
      faults_(faults),
      redial_ms_(redial_ms),
      receiver_(log),
      service_(model, faults, log, LinkKind::kUsb, baud) {}

UsbEndpoint::~UsbEndpoint() { Shutdown(); }

bool UsbEndpoint::Plug(std::string& error) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // sun_path must also hold the terminating NUL, so the longest accepted path is sizeof sun_path -
  // 1 bytes.
  if (socket_path_.empty() || socket_path_.size() >= sizeof addr.sun_path) {
    error = "socket path empty or longer than " + std::to_string(sizeof addr.sun_path - 1) + " bytes";
    return false;
  }
  // Copies size() + 1 bytes so the NUL is copied too.
  std::memcpy(addr.sun_path, socket_path_.c_str(), socket_path_.size() + 1);
  struct stat st {};
  // lstat does not follow a symlink, so a link at the path counts as "not a socket" and is
  // refused. A socket left at the path is removed so that bind does not fail because the path is
  // taken.
  if (lstat(socket_path_.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      error = socket_path_ + " exists and is not a socket";
      return false;
    }
    unlink(socket_path_.c_str());  // left over from an earlier run
  }
  // Nonblocking, so accept4 in the poll callback returns at once when no host is waiting.
  listener_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener_, 4) != 0) {
    error = "cannot listen on " + socket_path_ + ": " + std::strerror(errno);
    // The socket may exist even though bind or listen failed, so it is closed here before the
    // error is returned.
    if (listener_ >= 0) close(listener_);
    listener_ = -1;
    return false;
  }
  log_.Note("USB socket listening at " + socket_path_);
  return true;
}

// Keeps the listener open so another host can connect. It empties the queue and its byte count
// together, so queued_bytes_ always matches send_queue_, and it resets the line service for the
// next host.
void UsbEndpoint::DropConnection() {
  if (connection_ >= 0) close(connection_);
  connection_ = -1;
  send_queue_.clear();
  queued_bytes_ = 0;
  service_.Reset();
}

void UsbEndpoint::Unplug() {
  DropConnection();
  if (listener_ >= 0) {
    close(listener_);
    listener_ = -1;
    // The path is removed only when a listener was open, that is, only after a successful Plug.
    unlink(socket_path_.c_str());
  }
}

// Unplug by itself leaves replug_at_us_ set, which lets Tick reopen the socket after a drop fault.
// Shutdown also clears it, so nothing reopens.
void UsbEndpoint::Shutdown() {
  Unplug();
  replug_at_us_.reset();
}

void UsbEndpoint::Accept() {
  // A failed accept, for example EAGAIN, is ignored; the listener stays in the poll set for the
  // next try.
  const int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  if (connection_ >= 0) log_.Note("new USB connection replaces the old one");
  // Closes any earlier connection and resets the service before the new descriptor is stored.
  DropConnection();
  connection_ = fd;
  log_.Note("USB host connected");
}

void UsbEndpoint::CollectPoll(std::vector<PollSlot>& slots) {
  if (listener_ >= 0)
    slots.push_back(PollSlot{listener_, POLLIN, [this](short revents, int64_t) {
                               if (revents & POLLIN) Accept();
                             }});
  if (connection_ >= 0) {
    // POLLIN is left out while the service's inbound side is full, so further packets wait in the
    // socket. POLLOUT is requested only while packets are queued.
    const short events =
        static_cast<short>((service_.InboundFull() ? 0 : POLLIN) | (send_queue_.empty() ? 0 : POLLOUT));
    slots.push_back(PollSlot{connection_, events, [this](short revents, int64_t now_us) {
                               // Hangups and errors also go to OnPacket, where recv returns 0 or
                               // fails and the connection is dropped.
                               if (revents & (POLLIN | POLLHUP | POLLERR)) OnPacket(now_us);
                               // OnPacket may just have dropped the connection, so the descriptor
                               // is checked again.
                               if (connection_ >= 0 && (revents & POLLOUT)) Flush();
                             }});
  }
}

void UsbEndpoint::OnPacket(int64_t now_us) {
  uint8_t packet[256];
  // With MSG_TRUNC, recv returns the packet's real length even when it is longer than the buffer.
  // For example, a 300-byte packet gives n = 300, and that is caught below.
  const ssize_t n = recv(connection_, packet, sizeof packet, MSG_TRUNC | MSG_DONTWAIT);
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
    DropConnection();
    return;
  }
  if (n == 0) {
    log_.Note("USB host disconnected");
    DropConnection();
    return;
  }
  // An oversized packet is discarded whole; the 256 bytes that were copied are not used.
  if (static_cast<std::size_t>(n) > sizeof packet) {
    log_.Violation([&] { return "USB packet of " + std::to_string(n) + " bytes"; });
    return;
  }
  switch (packet[0]) {
    case 'P': {
      const uint8_t pong = 'P';
      // The ping is answered straight away. It skips the send queue and the pacer, so it can
      // overtake 'R' packets that are still queued.
      send(connection_, &pong, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      return;
    }
    case 'W': {
      const std::size_t size = static_cast<std::size_t>(n) - 1;
      // An empty transfer is logged and ignored. An overlong one is logged but still used. For
      // example, a 70-byte 'W' packet has size 69: the receiver gets its first 64 bytes, while the
      // pacer below is charged all 69.
      if (size == 0 || size > kMaxTransfer) {
        log_.Violation([&] { return "USB transfer of " + std::to_string(size) + " bytes (1..64 allowed)"; });
        if (size == 0) return;
      }
      auto frame = receiver_.Feed(std::span<const uint8_t>(packet + 1, std::min(size, kMaxTransfer)));
      int64_t arrived = now_us;
      // Each byte is charged to the pacer at the line's baud rate. arrived ends as the time the
      // last byte finishes, and that becomes the frame's arrival time.
      for (std::size_t i = 0; i < size; ++i) arrived = service_.pacer().InboundByte(now_us);
      // The receiver yields a frame only once the transfers fed so far complete one; until then it
      // holds the bytes.
      if (frame) service_.FrameArrived(std::move(*frame), arrived);
      return;
    }
    default:
      log_.Violation([&] { return "USB packet of unknown type " + std::to_string(packet[0]); });
      return;
  }
}

void UsbEndpoint::Flush() {
  // A SEQPACKET send either takes the whole packet or fails. On EAGAIN the front packet stays
  // queued for the next POLLOUT; any other error drops the connection.
  while (!send_queue_.empty() && connection_ >= 0) {
    const Bytes& p = send_queue_.front();
    const ssize_t n = send(connection_, p.data(), p.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      DropConnection();
      return;
    }
    // The byte count is lowered by exactly the size of the packet that left, which keeps it equal
    // to the queue's total.
    queued_bytes_ -= p.size();
    send_queue_.erase(send_queue_.begin());
  }
}

void UsbEndpoint::Tick(int64_t now_us) {
  // The replug runs before the connection check, because after a drop there is no connection.
  if (replug_at_us_ && now_us >= *replug_at_us_) {
    replug_at_us_.reset();
    std::string error;
    if (!Plug(error)) log_.Note("replug failed: " + error);
  }
  if (connection_ < 0) return;
  for (Bytes& frame : service_.Tick(now_us)) {
    // Admit weighs the bytes already waiting against this frame. A refused frame is discarded, not
    // queued.
    if (!unread_bound_.Admit(queued_bytes_, frame.size(), log_)) continue;
    Bytes packet{'R'};
    packet.insert(packet.end(), frame.begin(), frame.end());
    queued_bytes_ += packet.size();
    send_queue_.push_back(std::move(packet));
    // Records output since the last drop check, so the check below runs only after something was
    // written.
    wrote_since_drop_check_ = true;
  }
  Flush();
  // The drop fault is considered only when output was written, the queue is empty and the service
  // has nothing pending. The line therefore drops after a complete answer, never inside one.
  if (!wrote_since_drop_check_ || !send_queue_.empty() || service_.OutputPending()) return;
  // Cleared so that one burst of output leads to at most one drop check.
  wrote_since_drop_check_ = false;
  if (faults_.TakeDropRequest()) {
    log_.Note("fault: USB line dropped");
    Unplug();
    // For example, redial_ms_ = 500 at now_us = 2000000 gives a replug at 2500000 us.
    replug_at_us_ = now_us + static_cast<int64_t>(redial_ms_) * 1000;
  }
}

std::optional<int64_t> UsbEndpoint::NextDueUs() const {
  // Without a connection the service's due time is ignored. Otherwise the earlier of the service
  // time and the replug time is returned.
  auto due = connection_ >= 0 ? service_.NextDueUs() : std::nullopt;
  if (replug_at_us_ && (!due || *replug_at_us_ < *due)) due = replug_at_us_;
  return due;
}

}  // namespace omrsim
