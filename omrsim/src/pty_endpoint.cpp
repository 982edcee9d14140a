#include "pty_endpoint.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace omrsim {

namespace {

// The pty moves written bytes to the slave side asynchronously, so an empty
// slave queue only means "read by the host" some time after the write.
constexpr int64_t kDropSettleUs = 50'000;
constexpr int64_t kDropGraceUs = 500'000;
constexpr int64_t kDropRecheckUs = 5'000;

bool MakeRaw(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return false;
  cfmakeraw(&tio);
  cfsetispeed(&tio, B115200);
  cfsetospeed(&tio, B115200);
  return tcsetattr(fd, TCSANOW, &tio) == 0;
}

}  // namespace

PtyEndpoint::PtyEndpoint(std::string link_path, ReaderModel& model, Faults& faults, EventLog& log,
                         uint32_t baud, int redial_ms)
    : link_path_(std::move(link_path)),
      log_(log),
      faults_(faults),
      redial_ms_(redial_ms),
      receiver_(log),
      service_(model, faults, log, LinkKind::kSerial, baud) {}

PtyEndpoint::~PtyEndpoint() { Shutdown(); }

bool PtyEndpoint::Open(std::string& error) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
    Close();
    return false;
  }
  char name[256];
  if (ptsname_r(master_, name, sizeof name) != 0) {
    error = "cannot name the pseudo-terminal";
    Close();
    return false;
  }
  slave_path_ = name;
  slave_keepalive_ = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave_keepalive_ < 0 || !MakeRaw(slave_keepalive_) || !MakeRaw(master_)) {
    error = std::string("cannot set the pseudo-terminal to raw mode: ") + std::strerror(errno);
    Close();
    return false;
  }
  struct stat st {};
  if (lstat(link_path_.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      error = link_path_ + " exists and is not a symlink";
      Close();
      return false;
    }
    unlink(link_path_.c_str());
  }
  if (symlink(name, link_path_.c_str()) != 0) {
    error = "cannot create " + link_path_ + ": " + std::strerror(errno);
    Close();
    return false;
  }
  receiver_.Reset();
  service_.Reset();
  write_buffer_.clear();
  log_.Note("serial line " + link_path_ + " -> " + slave_path_);
  return true;
}

void PtyEndpoint::Close() {
  if (master_ >= 0) close(master_);
  if (slave_keepalive_ >= 0) close(slave_keepalive_);
  master_ = slave_keepalive_ = -1;
}

void PtyEndpoint::Shutdown() {
  const bool had_link = master_ >= 0;
  Close();
  if (had_link) {
    // Remove the link only while it still names our pty.
    char target[256];
    const ssize_t n = readlink(link_path_.c_str(), target, sizeof target - 1);
    if (n > 0) {
      target[n] = '\0';
      if (slave_path_ == target) unlink(link_path_.c_str());
    }
  }
  redial_at_us_.reset();
  drop_requested_at_us_.reset();
}

void PtyEndpoint::CollectPoll(std::vector<PollSlot>& slots) {
  if (master_ < 0) return;
  const short events = static_cast<short>(POLLIN | (write_buffer_.empty() ? 0 : POLLOUT));
  slots.push_back(PollSlot{master_, events, [this](short revents, int64_t now_us) {
                             if (revents & POLLIN) OnReadable(now_us);
                             if (revents & POLLOUT) Flush();
                           }});
}

void PtyEndpoint::OnReadable(int64_t now_us) {
  uint8_t buffer[4096];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n <= 0) return;  // EAGAIN, or EIO while no side holds the slave
  for (ssize_t i = 0; i < n; ++i) {
    const int64_t arrived = service_.pacer().InboundByte(now_us);
    if (auto frame = receiver_.Feed(buffer[i])) service_.FrameArrived(std::move(*frame), arrived);
  }
}

void PtyEndpoint::Flush() {
  while (!write_buffer_.empty() && master_ >= 0) {
    const ssize_t n = write(master_, write_buffer_.data(), write_buffer_.size());
    if (n <= 0) return;  // full: POLLOUT brings us back
    write_buffer_.erase(write_buffer_.begin(), write_buffer_.begin() + n);
  }
}

void PtyEndpoint::Tick(int64_t now_us) {
  if (redial_at_us_ && now_us >= *redial_at_us_) {
    redial_at_us_.reset();
    std::string error;
    if (!Open(error)) log_.Note("redial failed: " + error);
  }
  if (master_ < 0) return;
  for (Bytes& bytes : service_.Tick(now_us)) {
    write_buffer_.insert(write_buffer_.end(), bytes.begin(), bytes.end());
    wrote_since_drop_check_ = true;
  }
  Flush();
  // Drop only after the frame that reached the count has left this line.
  if (wrote_since_drop_check_ && write_buffer_.empty() && !service_.OutputPending()) {
    wrote_since_drop_check_ = false;
    if (faults_.TakeDropRequest()) drop_requested_at_us_ = now_us;
  }
  if (!drop_requested_at_us_) return;
  const int64_t waited = now_us - *drop_requested_at_us_;
  if ((waited >= kDropSettleUs && HostHasRead()) || waited > kDropGraceUs) {
    log_.Note("fault: serial line dropped");
    Shutdown();
    redial_at_us_ = now_us + static_cast<int64_t>(redial_ms_) * 1000;
  } else {
    next_drop_check_us_ = now_us + kDropRecheckUs;
  }
}

bool PtyEndpoint::HostHasRead() const {
  int unread = 0;
  return slave_keepalive_ < 0 || ioctl(slave_keepalive_, TIOCINQ, &unread) != 0 || unread == 0;
}

std::optional<int64_t> PtyEndpoint::NextDueUs() const {
  auto due = master_ >= 0 ? service_.NextDueUs() : std::nullopt;
  if (redial_at_us_ && (!due || *redial_at_us_ < *due)) due = redial_at_us_;
  if (drop_requested_at_us_) {
    if (!due || next_drop_check_us_ < *due) due = next_drop_check_us_;
  }
  return due;
}

}  // namespace omrsim
