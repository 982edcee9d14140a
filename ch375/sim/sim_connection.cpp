#include "sim_connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace ch375 {
namespace {

using Clock = std::chrono::steady_clock;

constexpr uint8_t kWrite = 'W';
constexpr uint8_t kRead = 'R';
constexpr uint8_t kPing = 'P';

int remainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

int connectTo(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof(address.sun_path)) return -1;
  std::memcpy(address.sun_path, path.data(), path.size());
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

void SimConnection::disconnect() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  path_.clear();
}

bool SimConnection::waitReady(short events, int ms) {
  pollfd p{fd_, events, 0};
  for (;;) {
    const int rc = poll(&p, 1, ms == 0 ? -1 : ms);
    if (rc < 0 && errno == EINTR) continue;  // keeps the wait short rather than exact
    // A hang-up or error counts as ready: the next call reports it.
    return rc > 0;
  }
}

int SimConnection::receive(int ms) {
  if (fd_ < 0) return -1;
  if (!waitReady(POLLIN, ms)) return 0;
  ssize_t n;
  do {
    n = recv(fd_, packet_, sizeof(packet_), MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
  if (n <= 0) {  // orderly close or a broken connection: the device is gone
    disconnect();
    return -1;
  }
  return static_cast<int>(n);
}

bool SimConnection::sendPacket(const uint8_t* bytes, size_t n) {
  if (fd_ < 0) return false;
  if (!waitReady(POLLOUT, static_cast<int>(std::min<uint32_t>(writeTimeoutMs_, INT32_MAX)))) return false;
  ssize_t sent;
  do {
    sent = send(fd_, bytes, n, MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (sent < 0 && errno == EINTR);
  if (sent == static_cast<ssize_t>(n)) return true;
  if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) disconnect();
  return false;
}

bool SimConnection::open(const std::string& socketPath) {
  if (fd_ >= 0 && path_ != socketPath) disconnect();
  // A kept connection may have been closed by the reader since the last
  // open (another host took the device, or the reader restarted): like a
  // device handle opened anew, it is then replaced by a fresh connection.
  const bool kept = fd_ >= 0;
  const Presence first = ping(socketPath);
  if (first == Presence::kAnswered) return true;
  return kept && first == Presence::kConnectionLost && ping(socketPath) == Presence::kAnswered;
}

SimConnection::Presence SimConnection::ping(const std::string& socketPath) {
  if (fd_ < 0) {
    fd_ = connectTo(socketPath);
    if (fd_ < 0) return Presence::kAbsent;
    path_ = socketPath;
  }
  const uint8_t ping = kPing;
  if (!sendPacket(&ping, 1)) {
    disconnect();
    return Presence::kConnectionLost;
  }
  // Transfers still queued from before belong to an exchange that is over.
  const auto deadline = Clock::now() + std::chrono::milliseconds(kPresenceWaitMs);
  for (;;) {
    const int left = remainingMs(deadline);
    const int n = left > 0 ? receive(left) : 0;
    if (n < 0) return Presence::kConnectionLost;
    if (n == 0) break;
    if (n == 1 && packet_[0] == kPing) return Presence::kAnswered;
  }
  // No answer: drop the connection so that a late answer cannot be taken
  // for the reply to a later ping.
  disconnect();
  return Presence::kAbsent;
}

void SimConnection::setTimeouts(uint32_t writeMs, uint32_t readMs) {
  writeTimeoutMs_ = writeMs;
  readTimeoutMs_ = readMs;
}

bool SimConnection::write(const uint8_t* buffer, uint32_t* length) {
  const uint32_t total = *length;
  *length = 0;
  uint8_t packet[1 + kSimTransferSize];
  packet[0] = kWrite;
  for (uint32_t done = 0; done < total;) {
    const uint32_t n = std::min(total - done, kSimTransferSize);
    std::memcpy(packet + 1, buffer + done, n);
    if (!sendPacket(packet, 1 + n)) return false;
    done += n;
    *length = done;
  }
  return fd_ >= 0;
}

bool SimConnection::read(uint8_t* buffer, uint32_t* length) {
  const uint32_t room = *length;
  *length = 0;
  if (fd_ < 0) return false;
  const bool unlimited = readTimeoutMs_ == 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(readTimeoutMs_);
  for (;;) {
    const int left = unlimited ? 0 : remainingMs(deadline);
    if (!unlimited && left == 0) return false;
    const int n = receive(left);
    if (n < 0) return false;
    if (n == 0) {
      if (unlimited) continue;
      return false;
    }
    // Anything but a transfer from the reader (a late ping answer, an empty
    // or oversized packet) is skipped.
    if (packet_[0] != kRead || n < 2 || n > static_cast<int>(1 + kSimTransferSize)) continue;
    const uint32_t size = std::min({static_cast<uint32_t>(n - 1), room, kSimTransferSize});
    std::memcpy(buffer, packet_ + 1, size);
    *length = size;
    return true;
  }
}

}  // namespace ch375
