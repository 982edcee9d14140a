/*
 * Times the virtual reader's own USB exchange straight on its socket, without markdev. One
 * seqpacket connection first trades a 'P' packet for a 'P' reply, then sends the frame behind a
 * 'W' byte count times, each time waiting for a packet that starts with 'R', and returns the mean
 * in microseconds. Any failed send, timeout or wrong first byte ends the run with nullopt.
 */
#include "usb_round_trip.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace e2e {
namespace {

constexpr int kAnswerWaitMs = 2000;

class Socket {
 public:
  explicit Socket(const std::string& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // A path that leaves no room for the terminating NUL leaves fd_ at -1, so ok() reports false.
    if (path.size() >= sizeof(a.sun_path)) return;
    std::memcpy(a.sun_path, path.data(), path.size());
    fd_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~Socket() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  bool send(const Bytes& packet) const {
    return ::send(fd_, packet.data(), packet.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(packet.size());
  }
  // The first byte of the next packet, or -1.
  int receiveKind() const {
    pollfd p{fd_, POLLIN, 0};
    // A timeout or poll error gives -1, the same as a packet of the wrong kind.
    if (poll(&p, 1, kAnswerWaitMs) <= 0) return -1;
    uint8_t packet[128];
    const ssize_t n = recv(fd_, packet, sizeof packet, 0);
    return n > 0 ? packet[0] : -1;
  }

 private:
  int fd_ = -1;
};

}  // namespace

std::optional<double> rawUsbRoundTripMicros(const std::string& socketPath, const Bytes& frame, int count) {
  Socket s(socketPath);
  // The 'P' exchange comes before the clock starts, so connecting and the first wake-up are not
  // part of the average.
  if (!s.ok() || !s.send({'P'}) || s.receiveKind() != 'P') return std::nullopt;
  Bytes packet{'W'};
  packet.insert(packet.end(), frame.begin(), frame.end());
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    if (!s.send(packet) || s.receiveKind() != 'R') return std::nullopt;
  }
  const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / count;
}

}  // namespace e2e
