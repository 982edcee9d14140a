// A pseudo-terminal whose master side plays a tiny scripted reader on its own
// thread: for every frame received (after skipping the preamble) it writes
// whatever the responder returns.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace markdev::test {

class PtyPeer {
 public:
  using Bytes = std::vector<uint8_t>;
  std::function<Bytes(const Bytes& frame)> responder;

  PtyPeer() {
    int slave = -1;
    if (::openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0) std::abort();
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
    char name[256] = {};
    ::ttyname_r(slave, name, sizeof name);
    path_ = name;
    ::close(slave);
  }
  ~PtyPeer() {
    stop();
    if (master_ >= 0) ::close(master_);
  }

  const std::string& path() const { return path_; }

  void start() {
    running_ = true;
    thread_ = std::thread([this] { run(); });
  }
  void stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }
  // Closes the master side: the line hangs up for whoever holds the slave.
  void hangUp() {
    stop();
    ::close(master_);
    master_ = -1;
  }
  // Replaces the responder while the peer runs (it is called under the same lock).
  void setResponder(std::function<Bytes(const Bytes& frame)> r) {
    std::lock_guard lock(mutex_);
    responder = std::move(r);
  }
  void write(const Bytes& b) { (void)!::write(master_, b.data(), b.size()); }

  std::vector<Bytes> received() {
    std::lock_guard lock(mutex_);
    return frames_;
  }
  Bytes rawReceived() {
    std::lock_guard lock(mutex_);
    return raw_;
  }

 private:
  void run() {
    Bytes pending;
    uint8_t buf[512];
    while (running_) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 10) <= 0) continue;
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) continue;
      std::lock_guard lock(mutex_);
      raw_.insert(raw_.end(), buf, buf + n);
      pending.insert(pending.end(), buf, buf + n);
      // Take every whole frame: skip to 0x1B, then header + payload + check.
      for (;;) {
        size_t s = 0;
        while (s < pending.size() && pending[s] != 0x1B) ++s;
        pending.erase(pending.begin(), pending.begin() + static_cast<long>(s));
        if (pending.size() < 5 || pending.size() < 6u + pending[4]) break;
        Bytes f(pending.begin(), pending.begin() + 6 + pending[4]);
        pending.erase(pending.begin(), pending.begin() + static_cast<long>(f.size()));
        frames_.push_back(f);
        if (responder) {
          const Bytes answer = responder(f);
          if (!answer.empty()) (void)!::write(master_, answer.data(), answer.size());
        }
      }
    }
  }

  int master_ = -1;
  std::string path_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::mutex mutex_;
  std::vector<Bytes> frames_;
  Bytes raw_;
};

}  // namespace markdev::test
