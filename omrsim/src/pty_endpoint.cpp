/*
 * Serves the simulated serial line on a pseudo-terminal whose slave is published through a
 * symlink. Renew builds a raw pty, swaps the link in one step and resets all line state. Inotify
 * open and close events on the slave, together with POLLHUP on the master, track whether a host
 * holds the port. Bytes read from the master are timed by the pacer, framed by the receiver and
 * passed to the LineService; its due output collects in write_buffer_ and is written on POLLOUT.
 * Tick runs the timed work: presence checks while the host is away, pty renewal after a host
 * leaves, the drop fault and redialing.
 */
#include "pty_endpoint.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace omrsim {

namespace {

// While the host is away, the master is polled every 5 ms to see whether it is back. A pty renewal
// waits 50 ms after the host leaves.
constexpr int64_t kPresenceCheckUs = 5'000;
constexpr int64_t kRenewDelayUs = 50'000;
// Time the host gets to read the last frame before a line drop.
constexpr int64_t kDropSettleUs = 100'000;

// cfmakeraw turns off echo, line editing and character translation, so frame bytes pass unchanged
// in both directions. The 115200 speed is only a termios setting; line timing comes from the
// Pacer.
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

PtyEndpoint::~PtyEndpoint() {
  Shutdown();
  if (inotify_ >= 0) close(inotify_);
}

// A regular file or directory at the path is never replaced. A missing path or an existing symlink
// is fine, and Renew overwrites the symlink.
bool PtyEndpoint::Open(std::string& error) {
  struct stat st {};
  if (lstat(link_path_.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    error = link_path_ + " exists and is not a symlink";
    return false;
  }
  return Renew(error);
}

bool PtyEndpoint::Renew(std::string& error) {
  // Non-blocking, so reads and writes on the master never stall the poll loop.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  char name[256];
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
    error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
    if (master >= 0) close(master);
    return false;
  }
  // Raw mode on both sides; the slave keeps its settings while the master lives.
  const int slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  const bool raw = slave >= 0 && MakeRaw(slave) && MakeRaw(master);
  if (slave >= 0) close(slave);
  if (!raw) {
    error = std::string("cannot set the pseudo-terminal to raw mode: ") + std::strerror(errno);
    close(master);
    return false;
  }
  // Point the link at the new pty in one step, so a host never finds it missing.
  const std::string temporary = link_path_ + ".omrsim-new";
  // A leftover temporary from an earlier run is removed first, because symlink fails on an
  // existing name. rename then replaces the old link atomically.
  unlink(temporary.c_str());
  if (symlink(name, temporary.c_str()) != 0 || rename(temporary.c_str(), link_path_.c_str()) != 0) {
    error = "cannot create " + link_path_ + ": " + std::strerror(errno);
    unlink(temporary.c_str());
    close(master);
    return false;
  }
  // The old pty is closed only after the new link is in place. A failure in any step above leaves
  // the previous pty serving.
  Close();
  master_ = master;
  slave_path_ = name;
  WatchSlave();
  receiver_.Reset();
  service_.Reset();
  write_buffer_.clear();
  host_away_ = false;
  host_seen_ = false;
  renew_at_us_.reset();
  log_.Note("serial line " + link_path_ + " -> " + slave_path_);
  return true;
}

// The inotify descriptor itself stays open for reuse by the next WatchSlave; only the watch on the
// old slave is removed.
void PtyEndpoint::Close() {
  if (master_ >= 0) close(master_);
  master_ = -1;
  if (inotify_ >= 0 && watch_ >= 0) inotify_rm_watch(inotify_, watch_);
  watch_ = -1;
}

// IN_CLOSE covers both kinds of close. If inotify cannot be set up, host presence is followed only
// through POLLHUP.
void PtyEndpoint::WatchSlave() {
  if (inotify_ < 0) inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ >= 0) watch_ = inotify_add_watch(inotify_, slave_path_.c_str(), IN_OPEN | IN_CLOSE);
}

// Drains every queued event into two flags. Each record is a header plus len name bytes, and
// events from watches other than the current one are ignored.
void PtyEndpoint::OnSlaveEvents(int64_t now_us) {
  alignas(inotify_event) char buffer[4096];
  bool opened = false, closed = false;
  ssize_t n;
  while ((n = read(inotify_, buffer, sizeof buffer)) > 0) {
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->wd == watch_) {
        opened |= (event->mask & IN_OPEN) != 0;
        closed |= (event->mask & IN_CLOSE) != 0;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  // Events are drained even without a master, so none left over from a dropped line is acted on
  // later.
  if (master_ < 0) return;
  if (opened) {
    host_seen_ = true;
    renew_at_us_.reset();
    if (host_away_) log_.Note("serial host opened the port");
    host_away_ = false;
  }
  if (closed) {
    // Still open by someone? The master hangs up only when nobody is left.
    pollfd p{master_, POLLIN, 0};
    // A zero-timeout poll shows POLLHUP only once nobody holds the slave. Any bytes still waiting
    // are read first, so the host's last frame is not lost to HostLeft's reset.
    if (poll(&p, 1, 0) > 0 && (p.revents & POLLHUP)) {
      if (p.revents & POLLIN) OnReadable(now_us);
      HostLeft(now_us);
    }
  }
}

// Shutdown clears every timer, so callers that want a redial must set redial_at_us_ after calling
// it.
void PtyEndpoint::Shutdown() {
  const bool had_link = master_ >= 0;
  Close();
  if (had_link) {
    // Remove the link only while it still names our pty.
    char target[256];
    // The link is unlinked only if it still points at this pty's slave; a link pointing elsewhere
    // is left in place.
    const ssize_t n = readlink(link_path_.c_str(), target, sizeof target - 1);
    if (n > 0) {
      target[n] = '\0';
      if (slave_path_ == target) unlink(link_path_.c_str());
    }
  }
  redial_at_us_.reset();
  drop_at_us_.reset();
  renew_at_us_.reset();
}

void PtyEndpoint::CollectPoll(std::vector<PollSlot>& slots) {
  if (inotify_ >= 0 && watch_ >= 0)
    slots.push_back(PollSlot{inotify_, POLLIN, [this](short, int64_t now_us) { OnSlaveEvents(now_us); }});
  // A master with no slave holder reports POLLHUP on every poll, so while the host is away it
  // stays out of the poll set and the Tick timer checks for its return.
  if (master_ < 0 || host_away_) return;
  // POLLIN is withheld while the service's inbound queue is full, so unread bytes stay in the pty
  // and the host's writes block. POLLOUT is asked for only when there is something to write.
  const short events =
      static_cast<short>((service_.InboundFull() ? 0 : POLLIN) | (write_buffer_.empty() ? 0 : POLLOUT));
  slots.push_back(PollSlot{master_, events, [this](short revents, int64_t now_us) { OnReady(revents, now_us); }});
}

void PtyEndpoint::OnReady(short revents, int64_t now_us) {
  // Reading comes before the hangup check, so bytes sent just before the host closed are still
  // framed.
  if (revents & POLLIN) OnReadable(now_us);
  if (master_ < 0) return;
  if (revents & POLLHUP) {
    HostLeft(now_us);
    return;
  }
  if (revents & POLLOUT) Flush();
}

void PtyEndpoint::HostLeft(int64_t now_us) {
  // A renewal is scheduled only when a host was actually seen and none is pending yet, so repeated
  // hangups do not push the deadline back.
  if (host_seen_ && !renew_at_us_) {
    // A host that opened the slave exclusively leaves that mark on it for as
    // long as the pty exists, so the next host gets a fresh pty. Not at once:
    // a host that probes the port and opens it again right away keeps this one.
    log_.Note("serial host closed the port");
    renew_at_us_ = now_us + kRenewDelayUs;
  }
  host_away_ = true;
  next_presence_check_us_ = now_us + kPresenceCheckUs;
  // Whatever was under way on the line is gone with the host.
  receiver_.Reset();
  service_.Reset();
  write_buffer_.clear();
}

// Besides resetting the receiver, the service and the write buffer, this reads and discards
// whatever the host already wrote. The non-blocking read ends the loop once the master is empty.
void PtyEndpoint::ForgetLinkState() {
  receiver_.Reset();
  service_.Reset();
  write_buffer_.clear();
  if (master_ < 0) return;
  uint8_t buffer[4096];
  while (read(master_, buffer, sizeof buffer) > 0) {
  }
}

void PtyEndpoint::OnReadable(int64_t now_us) {
  uint8_t buffer[4096];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n <= 0) return;  // EAGAIN, or EIO while no host holds the slave
  host_seen_ = true;
  for (ssize_t i = 0; i < n; ++i) {
    // Each byte gets its own paced arrival time, and a frame is handed on with the time of its
    // last byte. At 9600 baud a 5-byte frame read in one call is due about 5.2 ms after now_us.
    const int64_t arrived = service_.pacer().InboundByte(now_us);
    if (auto frame = receiver_.Feed(buffer[i])) service_.FrameArrived(std::move(*frame), arrived);
  }
}

void PtyEndpoint::Flush() {
  while (!write_buffer_.empty() && master_ >= 0) {
    // A partial write removes only the bytes written and keeps the rest for the next POLLOUT.
    const ssize_t n = write(master_, write_buffer_.data(), write_buffer_.size());
    if (n <= 0) return;  // full: POLLOUT brings us back
    write_buffer_.erase(write_buffer_.begin(), write_buffer_.begin() + n);
  }
}

void PtyEndpoint::Tick(int64_t now_us) {
  // The redial comes first, so a line that reopens here is served in this same tick.
  if (redial_at_us_ && now_us >= *redial_at_us_) {
    redial_at_us_.reset();
    std::string error;
    if (!Open(error)) log_.Note("redial failed: " + error);
  }
  if (master_ < 0) return;
  if (host_away_ && now_us >= next_presence_check_us_) {
    pollfd p{master_, POLLIN, 0};
    // No POLLHUP on the master means someone opened the slave again; this covers hosts whose open
    // raised no inotify event.
    if (poll(&p, 1, 0) >= 0 && !(p.revents & POLLHUP)) {
      host_away_ = false;
      host_seen_ = true;
      renew_at_us_.reset();
      log_.Note("serial host opened the port");
      if (p.revents & POLLIN) OnReadable(now_us);
    } else {
      next_presence_check_us_ = now_us + kPresenceCheckUs;
    }
  }
  // The renewal happens only if the slave is still unheld at the deadline. A host that returns
  // first clears renew_at_us_ through the open event or the presence check.
  if (renew_at_us_ && now_us >= *renew_at_us_) {
    renew_at_us_.reset();
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, 0) >= 0 && (p.revents & POLLHUP)) {
      std::string error;
      if (!Renew(error)) log_.Note("cannot renew the serial line: " + error);
    }
  }
  for (Bytes& bytes : service_.Tick(now_us)) {
    // Each chunk of due output is admitted or dropped as a whole by the unread bound, measured
    // against what write_buffer_ already holds.
    if (!unread_bound_.Admit(write_buffer_.size(), bytes.size(), log_)) continue;
    write_buffer_.insert(write_buffer_.end(), bytes.begin(), bytes.end());
    wrote_since_drop_check_ = true;
  }
  Flush();
  // Drop only after the frame that reached the count has left this line.
  if (wrote_since_drop_check_ && write_buffer_.empty() && !service_.OutputPending()) {
    wrote_since_drop_check_ = false;
    if (faults_.TakeDropRequest()) drop_at_us_ = now_us + kDropSettleUs;
  }
  if (drop_at_us_ && now_us >= *drop_at_us_) {
    log_.Note("fault: serial line dropped");
    Shutdown();
    // Set after Shutdown, which would otherwise clear it.
    redial_at_us_ = now_us + static_cast<int64_t>(redial_ms_) * 1000;
  }
}

// The service, presence and renewal times count only while a master exists; the redial and drop
// timers count even without one.
std::optional<int64_t> PtyEndpoint::NextDueUs() const {
  std::optional<int64_t> due;
  auto consider = [&due](int64_t t) {
    if (!due || t < *due) due = t;
  };
  if (master_ >= 0) {
    if (auto service_due = service_.NextDueUs()) consider(*service_due);
    if (host_away_) consider(next_presence_check_us_);
    if (renew_at_us_) consider(*renew_at_us_);
  }
  if (redial_at_us_) consider(*redial_at_us_);
  if (drop_at_us_) consider(*drop_at_us_);
  return due;
}

}  // namespace omrsim
