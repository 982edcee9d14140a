// A named pipe for tests of opens that must not wait: if the open under test
// is still waiting after a few seconds, the other end is opened so that the
// test ends and reports the wait instead of hanging.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace markdev::test {

class PipePartner {
 public:
  // Makes a named pipe in a fresh folder; partnerFlags (O_RDONLY or
  // O_WRONLY) is how the rescue opens the other end.
  explicit PipePartner(int partnerFlags) : partnerFlags_(partnerFlags) {
    char folder[] = "/tmp/markdev_pipe_XXXXXX";
    if (mkdtemp(folder)) path_ = std::string(folder) + "/pipe";
    if (!path_.empty() && mkfifo(path_.c_str(), 0600) != 0) path_.clear();
    rescue_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      if (changed_.wait_for(lock, std::chrono::seconds(3), [this] { return done_; })) return;
      // Opened and closed again: the waiting open returns, and a read of
      // the pipe then finds its end.
      const int partner = ::open(path_.c_str(), partnerFlags_ | O_NONBLOCK);
      if (partner >= 0) ::close(partner);
      rescued_ = true;
    });
  }
  ~PipePartner() {
    finish();
    if (path_.empty()) return;
    ::unlink(path_.c_str());
    ::rmdir(path_.substr(0, path_.rfind('/')).c_str());
  }
  PipePartner(const PipePartner&) = delete;
  PipePartner& operator=(const PipePartner&) = delete;

  const std::string& path() const { return path_; }

  // Call once the open under test has returned: true when it had waited
  // until the rescue opened the other end.
  bool finish() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    changed_.notify_one();
    if (rescue_.joinable()) rescue_.join();
    return rescued_;
  }

 private:
  int partnerFlags_;
  std::string path_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  bool rescued_ = false;
  std::thread rescue_;  // last: it uses the members above
};

}  // namespace markdev::test
