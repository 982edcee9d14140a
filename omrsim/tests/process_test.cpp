// omrsim as a separate process, reached the way hosts reach it: through the
// pseudo-terminal's symlink and through the USB socket.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "frame.h"
#include "receiver.h"

namespace omrsim {
namespace {

using Clock = std::chrono::steady_clock;

class SimProcess {
 public:
  // Starts omrsim and waits for its ready line; false if it ended instead.
  bool Start(const std::vector<std::string>& args) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      dup2(err[1], 2);
      close(out[0]);
      close(err[0]);
      std::vector<char*> argv{const_cast<char*>(OMRSIM_BINARY)};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(OMRSIM_BINARY, argv.data());
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    stdout_ = out[0];
    stderr_ = err[0];
    std::string line;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
      pollfd p{stdout_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char c;
      if (read(stdout_, &c, 1) != 1) return false;  // ended before it was ready
      if (c == '\n') return line == "omrsim: ready";
      line += c;
    }
    return false;
  }

  // Sends a signal and, for terminating ones, waits for the exit code.
  int Stop(int signal_number = SIGTERM) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal_number);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Signal(int signal_number) { kill(pid_, signal_number); }

  // Resident memory in KiB, from the kernel's account of the process.
  long RssKb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    return -1;
  }

  int WaitExit() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string Stderr() {
    std::string text;
    char buffer[4096];
    pollfd p{stderr_, POLLIN, 0};
    while (poll(&p, 1, 0) > 0) {
      const ssize_t n = read(stderr_, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }

  ~SimProcess() {
    if (pid_ > 0) Stop(SIGKILL);
    if (stdout_ >= 0) close(stdout_);
    if (stderr_ >= 0) close(stderr_);
  }

 private:
  pid_t pid_ = -1;
  int stdout_ = -1;
  int stderr_ = -1;
};

std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "omrsim_" + std::to_string(getpid()) + "_" + name;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

bool WaitFor(const std::function<bool()>& condition, int ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < deadline) {
    if (condition()) return true;
    usleep(10000);
  }
  return condition();
}

// Opens the serial side as a host does: raw, no echo.
int OpenSerial(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return -1;
  termios tio{};
  tcgetattr(fd, &tio);
  cfmakeraw(&tio);
  cfsetspeed(&tio, B115200);
  tcsetattr(fd, TCSANOW, &tio);
  return fd;
}

struct Answer {
  bool complete = false;
  bool check_ok = false;
  Frame frame;
};

// Reads one frame from the serial side.
Answer ReadFrame(int fd, int timeout_ms = 2000) {
  ReceiverState state;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    uint8_t b;
    if (read(fd, &b, 1) != 1) continue;
    const RxStep step = FeedReceiver(state, b);
    if (step.event == RxEvent::kFrameGood || step.event == RxEvent::kFrameDamaged)
      return Answer{true, step.event == RxEvent::kFrameGood, CompletedFrame(state)};
  }
  return {};
}

void SendSerial(int fd, const Bytes& frame_wire) {
  Bytes bytes{0, 0, 0};
  bytes.insert(bytes.end(), frame_wire.begin(), frame_wire.end());
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

Bytes Command(std::initializer_list<uint8_t> payload) { return *EncodeFrame(Frame{1, 1, 'C', Bytes(payload)}); }

TEST(OverPty, HostConversationWithPreamble) {
  const std::string link = TempPath("tty");
  SimProcess sim;
  ASSERT_TRUE(sim.Start({"--serial", link}));
  const int fd = OpenSerial(link);
  ASSERT_GE(fd, 0);

  SendSerial(fd, Command({0x55}));
  Answer a = ReadFrame(fd);
  ASSERT_TRUE(a.complete && a.check_ok);
  EXPECT_EQ(a.frame, (Frame{1, 1, 'D', {0xAA}}));

  // 96 calibration bytes in two frames, the second after ContinueRequest.
  SendSerial(fd, Command({0x7D}));
  a = ReadFrame(fd);
  ASSERT_TRUE(a.complete && a.check_ok);
  EXPECT_EQ(a.frame.count, 2);
  SendSerial(fd, Command({kControlContinue}));
  a = ReadFrame(fd);
  ASSERT_TRUE(a.complete && a.check_ok);
  EXPECT_EQ(a.frame.index, 2);
  EXPECT_EQ(a.frame.payload.size(), 96u - 58u);

  // A frame with a wrong check byte is answered 'T'.
  Bytes damaged = Command({0x55});
  damaged.back() ^= 0x5A;
  SendSerial(fd, damaged);
  a = ReadFrame(fd);
  ASSERT_TRUE(a.complete && a.check_ok);
  EXPECT_EQ(a.frame, (Frame{1, 1, 'C', {'T'}}));

  // The model text names the serial interface.
  SendSerial(fd, Command({0xB0}));
  a = ReadFrame(fd);
  ASSERT_TRUE(a.complete && a.check_ok);
  ASSERT_GE(a.frame.payload.size(), 2u);
  EXPECT_EQ(a.frame.payload[a.frame.payload.size() - 2], 'C');

  close(fd);
  EXPECT_EQ(sim.Stop(SIGTERM), 0);
  EXPECT_FALSE(Exists(link));
}

std::string LinkTarget(const std::string& link) {
  char target[256] = {};
  const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

TEST(OverPty, EveryHostGetsAFreshPortAfterTheLastOneClosed) {
  // An exclusive open marks a pty for as long as it exists; the next host must
  // still be able to open the port.
  const std::string link = TempPath("tty_excl");
  SimProcess sim;
  ASSERT_TRUE(sim.Start({"--serial", link}));
  for (int host = 0; host < 3; ++host) {
    const std::string before = LinkTarget(link);
    const int fd = OpenSerial(link);
    ASSERT_GE(fd, 0) << host;
    ASSERT_EQ(ioctl(fd, TIOCEXCL), 0);
    SendSerial(fd, Command({0x55}));
    const Answer a = ReadFrame(fd);
    EXPECT_TRUE(a.complete && a.check_ok) << host;
    close(fd);
    EXPECT_TRUE(WaitFor([&] { return LinkTarget(link) != before && !LinkTarget(link).empty(); }, 2000)) << host;
  }
  EXPECT_EQ(sim.Stop(SIGTERM), 0);
}

TEST(OverPty, DroppedLineComesBackOnANewPty) {
  const std::string link = TempPath("tty_drop");
  SimProcess sim;
  ASSERT_TRUE(sim.Start({"--serial", link, "--drop-after", "1", "--redial-ms", "150"}));
  char first[256] = {};
  ASSERT_GT(readlink(link.c_str(), first, sizeof first - 1), 0);
  int fd = OpenSerial(link);
  SendSerial(fd, Command({0x55}));
  EXPECT_TRUE(ReadFrame(fd).complete);
  close(fd);
  EXPECT_TRUE(WaitFor([&] { return !Exists(link); }, 2000));
  EXPECT_TRUE(WaitFor([&] { return Exists(link); }, 2000));
  fd = OpenSerial(link);
  ASSERT_GE(fd, 0);
  SendSerial(fd, Command({0x55}));
  const Answer a = ReadFrame(fd);
  EXPECT_TRUE(a.complete && a.check_ok);
  close(fd);
  EXPECT_EQ(sim.Stop(SIGTERM), 0);
}

TEST(OverPty, PacingHoldsTheAnswerForTheLineTime) {
  const std::string link = TempPath("tty_baud");
  SimProcess sim;
  ASSERT_TRUE(sim.Start({"--serial", link, "--baud", "1200"}));
  const int fd = OpenSerial(link);
  const auto start = Clock::now();
  SendSerial(fd, Command({0x55}));
  const Answer a = ReadFrame(fd);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_TRUE(a.complete && a.check_ok);
  // 10 bytes in and 7 bytes out at 120 bytes/s take at least 141 ms; only a
  // lower bound is checked, a busy machine can only make it slower.
  EXPECT_GE(elapsed, 140);
  close(fd);
  sim.Stop(SIGTERM);
}

TEST(OverPty, BadDeckEndsWithAClearMessage) {
  const std::string deck = TempPath("deck.txt");
  std::ofstream(deck) << "card\ncurve 1 flat 99999 1\n";
  SimProcess sim;
  EXPECT_FALSE(sim.Start({"--serial", TempPath("tty_bad"), "--deck", deck}));
  EXPECT_EQ(sim.WaitExit(), 1);
  EXPECT_NE(sim.Stderr().find(deck + ":2: curve sample count must be 1-8192"), std::string::npos);
  EXPECT_FALSE(Exists(TempPath("tty_bad")));
  std::remove(deck.c_str());
}

int ConnectUsb(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  timeval tv{2, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

Bytes Exchange(int fd, const Bytes& packet) {
  send(fd, packet.data(), packet.size(), 0);
  uint8_t buffer[128];
  const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
  return n > 0 ? Bytes(buffer, buffer + n) : Bytes{};
}

Bytes Transfer(const Bytes& frame_wire) {
  Bytes packet(frame_wire.size() + 1, 'W');
  std::copy(frame_wire.begin(), frame_wire.end(), packet.begin() + 1);
  return packet;
}

TEST(OverUsbSocket, PingTransfersAndPlugging) {
  const std::string socket_path = TempPath("usb.sock");
  SimProcess sim;
  ASSERT_TRUE(sim.Start({"--usb", socket_path, "--silent-after", "3"}));
  int fd = ConnectUsb(socket_path);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Exchange(fd, {'P'}), Bytes{'P'});

  Bytes reply = Exchange(fd, Transfer(Command({0x55})));
  Bytes expected{'R'};
  const Bytes probe_answer = *EncodeFrame(Frame{1, 1, 'D', {0xAA}});
  expected.insert(expected.end(), probe_answer.begin(), probe_answer.end());
  EXPECT_EQ(reply, expected);

  reply = Exchange(fd, Transfer(Command({0xB0})));
  ASSERT_GE(reply.size(), 9u);
  EXPECT_EQ(reply[reply.size() - 3], 'U');  // ... 'U' NUL check

  // Backup: one block per transfer, numbered 1 of 2 while more follow.
  reply = Exchange(fd, Transfer(Command({kControlStart})));
  ASSERT_EQ(reply.size(), 65u);
  EXPECT_EQ(reply[2], 2);
  EXPECT_EQ(reply[3], 1);

  // After three frames the firmware falls silent, but pings are still answered.
  send(fd, Transfer(Command({0x55})).data(), 8, 0);
  EXPECT_EQ(Exchange(fd, {'P'}), Bytes{'P'});

  sim.Signal(SIGUSR1);
  EXPECT_TRUE(WaitFor([&] { return !Exists(socket_path); }, 2000));
  sim.Signal(SIGUSR2);
  EXPECT_TRUE(WaitFor([&] { return Exists(socket_path); }, 2000));
  close(fd);
  fd = ConnectUsb(socket_path);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Exchange(fd, {'P'}), Bytes{'P'});
  close(fd);
  EXPECT_EQ(sim.Stop(SIGINT), 0);
  EXPECT_FALSE(Exists(socket_path));
}

// A host that sends probes as fast as the line takes them and reads none of
// the answers, on a line without pacing and on a paced one (where the host
// sends faster than the line carries). What the simulator keeps is bounded
// like a reader's buffers; once the host reads again, the line works.
TEST(HostThatReadsNothing, CannotGrowTheSimulatorsMemory) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr bool kMemoryMeasured = false;  // the sanitizer's quarantine keeps freed memory resident
#else
  constexpr bool kMemoryMeasured = true;
#endif
  constexpr int kProbes = 200000;  // answers: megabytes on either line
  constexpr auto kLongestFlood = std::chrono::seconds(3);
  constexpr long kAllowedGrowthKb = 3 * 1024;
  for (const std::vector<std::string>& pacing : {std::vector<std::string>{}, {"--baud", "115200"}}) {
    SCOPED_TRACE(pacing.empty() ? "unpaced" : "paced");
    const std::string link = TempPath("tty_flood");
    const std::string socket_path = TempPath("usb_flood.sock");
    std::vector<std::string> args{"--serial", link, "--usb", socket_path};
    args.insert(args.end(), pacing.begin(), pacing.end());
    SimProcess sim;
    ASSERT_TRUE(sim.Start(args));
    const long before = sim.RssKb();
    ASSERT_GT(before, 0);

    const int serial = OpenSerial(link);
    const int usb = ConnectUsb(socket_path);
    ASSERT_GE(serial, 0);
    ASSERT_GE(usb, 0);
    fcntl(serial, F_SETFL, O_NONBLOCK);
    const Bytes probe = Command({0x55});
    const Bytes packet = Transfer(probe);
    const auto end = Clock::now() + kLongestFlood;
    int serialSent = 0, usbSent = 0;
    while ((serialSent < kProbes || usbSent < kProbes) && Clock::now() < end) {
      bool progressed = false;
      if (serialSent < kProbes && write(serial, probe.data(), probe.size()) == static_cast<ssize_t>(probe.size())) {
        ++serialSent;
        progressed = true;
      }
      if (usbSent < kProbes && send(usb, packet.data(), packet.size(), MSG_DONTWAIT) > 0) {
        ++usbSent;
        progressed = true;
      }
      if (!progressed) usleep(1000);
    }

    // Everything sent has been taken in by the simulator.
    auto unread = [](int fd) {
      int n = 0;
      return ioctl(fd, TIOCOUTQ, &n) == 0 ? n : -1;
    };
    EXPECT_TRUE(WaitFor([&] { return unread(serial) == 0 && unread(usb) == 0; }, 30000));
    if (kMemoryMeasured) {
      EXPECT_LT(sim.RssKb() - before, kAllowedGrowthKb) << serialSent << " and " << usbSent << " probes";
    }

    // Reading again: what was kept is drained, and a new probe is answered.
    auto drain = [](int fd) {
      uint8_t buffer[4096];
      pollfd p{fd, POLLIN, 0};
      while (poll(&p, 1, 300) > 0 && read(fd, buffer, sizeof buffer) > 0) {
      }
    };
    drain(serial);
    fcntl(serial, F_SETFL, 0);
    SendSerial(serial, probe);
    const Answer answer = ReadFrame(serial);
    EXPECT_TRUE(answer.check_ok);
    EXPECT_EQ(answer.frame.payload, Bytes{0xAA});
    drain(usb);
    EXPECT_EQ(Exchange(usb, {'P'}), Bytes{'P'});
    close(serial);
    close(usb);
    EXPECT_EQ(sim.Stop(SIGINT), 0);
  }
}

}  // namespace
}  // namespace omrsim
