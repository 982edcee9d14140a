#include "transport/serial/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace markdev {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kReadChunk = 4096;

int openExclusive(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool configureRaw(int fd) {
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) return false;
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CSIZE | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 1;  // with O_NONBLOCK: an empty line reads as EAGAIN, not as end of file
  tio.c_cc[VTIME] = 0;
  if (::cfsetispeed(&tio, B115200) != 0 || ::cfsetospeed(&tio, B115200) != 0) return false;
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) return false;
  ::ioctl(fd, TIOCEXCL);
  // DTR and RTS stay low; a line without modem signals (a pseudo-terminal) refuses this harmlessly.
  int lines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(fd, TIOCMBIC, &lines);
  ::tcflush(fd, TCIOFLUSH);
  return true;
}

bool isHangup(int err) { return err == EIO || err == ENXIO || err == ENODEV || err == EBADF; }

}  // namespace

bool probePort(const std::string& path) {
  const int fd = openExclusive(path);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool SerialPort::open(const std::string& path) {
  close();
  const int fd = openExclusive(path);
  if (fd < 0) return false;
  if (!configureRaw(fd)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  lost_ = false;
  return true;
}

bool SerialPort::lineLost() const {
  if (lost_) return true;
  if (fd_ < 0) return false;
  // No events asked for: poll reports only a hang-up or an error.
  pollfd p{fd_, 0, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void SerialPort::close() {
  if (fd_ >= 0) {
    ::ioctl(fd_, TIOCNXCL);  // the exclusive mark would outlive us on some lines (pseudo-terminals)
    ::close(fd_);
  }
  fd_ = -1;
}

bool SerialPort::writeAll(const uint8_t* bytes, size_t n) {
  const auto deadline = Clock::now() + kFullWait;
  while (n > 0) {
    const ssize_t w = ::write(fd_, bytes, n);
    if (w > 0) {
      bytes += w;
      n -= static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno != EAGAIN) {
      if (isHangup(errno)) lost_ = true;
      return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd_, POLLOUT, 0};
    ::poll(&p, 1, static_cast<int>(left));
  }
  return true;
}

void SerialPort::discardInput() {
  std::array<uint8_t, kReadChunk> chunk{};
  while (::read(fd_, chunk.data(), chunk.size()) > 0) {
  }
}

void SerialPort::waitFrame(Receiver& rx, bool shortWait) {
  if (fd_ < 0) return;
  const auto deadline = Clock::now() + (shortWait ? kShortWait : kFullWait);
  std::array<uint8_t, kReadChunk> chunk{};
  while (!rx.frameComplete) {
    const auto left = std::chrono::ceil<std::chrono::microseconds>(deadline - Clock::now());
    if (left.count() <= 0) return;
    pollfd p{fd_, POLLIN, 0};
    const timespec ts{static_cast<time_t>(left.count() / 1000000), static_cast<long>(left.count() % 1000000) * 1000};
    const int ready = ::ppoll(&p, 1, &ts, nullptr);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (ready == 0) continue;
    const ssize_t n = ::read(fd_, chunk.data(), chunk.size());
    if (n > 0) {
      if (rawTrace) traceRaw(*rawTrace, '<', std::span(chunk.data(), static_cast<size_t>(n)));
      // Everything that arrived together is fed before the flag is looked at.
      for (ssize_t i = 0; i < n; ++i) feedByte(rx, chunk[static_cast<size_t>(i)]);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    // End of file or an error: the device has gone (a pseudo-terminal whose
    // other side closed, an unplugged adapter).
    if ((n < 0 && isHangup(errno)) || (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      lost_ = true;
      return;
    }
  }
}

}  // namespace markdev
