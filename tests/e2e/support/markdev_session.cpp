/*
 * Runs markdev's OmrS and OmrG either in this process or in a forked child that speaks a small
 * pipe protocol. A request is a 32-bit text length, the text and a 32-bit window size; the reply
 * is a 32-bit status length, the status and exactly window bytes, all in native byte order. A
 * length equal to kQuit or above kMaxText ends the child. The parent side times each reply and
 * kills the child on any short or late answer, so a MarkdevSession serves only until its first
 * failure.
 */
#include "markdev_session.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace e2e {
namespace {

constexpr uint32_t kQuit = 0xFFFFFFFF;
constexpr uint32_t kMaxText = 1 << 20;
constexpr size_t kMinReplyBuffer = 1024;

bool writeAll(int fd, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Reads exactly n bytes; a negative timeout waits without limit.
bool readAll(int fd, void* data, size_t n, std::chrono::steady_clock::time_point deadline, bool limited) {
  auto* p = static_cast<uint8_t*>(data);
  while (n > 0) {
    if (limited) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd pfd{fd, POLLIN, 0};
      const int rc = poll(&pfd, 1, static_cast<int>(left.count()));
      if (rc < 0 && errno == EINTR) continue;
      if (rc <= 0) return false;
    }
    const ssize_t r = read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

bool readU32(int fd, uint32_t& v, std::chrono::steady_clock::time_point deadline, bool limited) {
  return readAll(fd, &v, sizeof v, deadline, limited);
}

struct RawReply {
  std::string status;
  Bytes window;
};

// One OmrS and OmrG pair; the reply buffer holds at least window + 1 bytes.
RawReply runCommand(void (*omrS)(const char*), void (*omrG)(char*), std::string_view text, size_t window) {
  // The text reaches OmrS with its own terminator even when it holds zero bytes.
  std::vector<char> command(text.begin(), text.end());
  command.push_back('\0');
  omrS(command.data());
  // Zero-filled and at least kMinReplyBuffer bytes, else one more than the window: window 104
  // gives 1024 bytes, window 2000 gives 2001.
  std::vector<char> buffer(std::max(kMinReplyBuffer, window + 1), '\0');
  omrG(buffer.data());
  RawReply reply;
  reply.status.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
  reply.window.assign(buffer.begin(), buffer.begin() + static_cast<long>(window));
  return reply;
}

// The child: serves requests until the pipe closes or a quit request comes.
[[noreturn]] void serve(const std::string& library, int in, int out) {
  // _exit keeps the child from running the forked parent's atexit handlers and static destructors;
  // status 3 means the library or one of its two entry points was not found, which the parent sees
  // as a closed pipe.
  InProcessMarkdev markdev(library);
  if (!markdev.loaded()) _exit(3);
  const auto never = std::chrono::steady_clock::time_point{};
  for (;;) {
    uint32_t textLength = 0;
    if (!readU32(in, textLength, never, false) || textLength == kQuit || textLength > kMaxText) _exit(0);
    std::string text(textLength, '\0');
    uint32_t window = 0;
    if (!readAll(in, text.data(), textLength, never, false) || !readU32(in, window, never, false) || window > kMaxText)
      _exit(0);
    // Every request goes through readBack, a command being a read-back with window 0, so one reply
    // format serves both.
    const auto reply = markdev.readBack(text, window);
    const auto status = markdev.lastStatus();
    const uint32_t statusLength = static_cast<uint32_t>(status.size());
    if (!writeAll(out, &statusLength, sizeof statusLength) || !writeAll(out, status.data(), statusLength) ||
        !writeAll(out, reply->data(), window))
      _exit(0);
  }
}

}  // namespace

InProcessMarkdev::InProcessMarkdev(const std::string& markdevLibrary) {
  void* lib = dlopen(markdevLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) return;
  omrS_ = reinterpret_cast<void (*)(const char*)>(dlsym(lib, "OmrS"));
  omrG_ = reinterpret_cast<void (*)(char*)>(dlsym(lib, "OmrG"));
}

std::optional<std::string> InProcessMarkdev::command(std::string_view text) {
  if (!loaded()) return std::nullopt;
  lastStatus_ = runCommand(omrS_, omrG_, text, 0).status;
  return lastStatus_;
}

std::optional<Bytes> InProcessMarkdev::readBack(std::string_view text, size_t window) {
  if (!loaded()) return std::nullopt;
  RawReply reply = runCommand(omrS_, omrG_, text, window);
  lastStatus_ = reply.status;
  return reply.window;
}

bool MarkdevSession::start(const std::string& markdevLibrary, const Environment& env, const std::string& stderrFile) {
  stop();
  int down[2];
  int up[2];
  // Both pipes close on exec; after fork each side closes the ends it does not use, so a read sees
  // end-of-file once the other side exits.
  if (pipe2(down, O_CLOEXEC) != 0) return false;
  if (pipe2(up, O_CLOEXEC) != 0) {
    close(down[0]);
    close(down[1]);
    return false;
  }
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(down[1]);
    close(up[0]);
    const int err = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err >= 0) dup2(err, 2);
    // The environment is applied in the child only, before serve loads the library, so the test
    // process keeps its own variables.
    applyEnvironment(env);
    serve(markdevLibrary, down[0], up[1]);
  }
  close(down[0]);
  close(up[1]);
  pid_ = pid;
  toChild_ = down[1];
  fromChild_ = up[0];
  signal(SIGPIPE, SIG_IGN);  // a dead child shows as a failed write
  return true;
}

void MarkdevSession::stop() {
  if (pid_ <= 0) return;
  const uint32_t quit = kQuit;
  // The quit request and the closed pipes both end serve; the child then gets up to 200 checks 5
  // ms apart, about one second, to exit before SIGKILL.
  writeAll(toChild_, &quit, sizeof quit);
  close(toChild_);
  close(fromChild_);
  // A child stuck in a command is not waited for.
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    usleep(5000);
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::optional<MarkdevSession::Reply> MarkdevSession::call(std::string_view text, uint32_t window,
                                                          std::chrono::milliseconds timeout) {
  if (pid_ <= 0 || text.size() > kMaxText) return std::nullopt;
  const uint32_t length = static_cast<uint32_t>(text.size());
  if (!writeAll(toChild_, &length, sizeof length) || !writeAll(toChild_, text.data(), text.size()) ||
      !writeAll(toChild_, &window, sizeof window))
    return std::nullopt;
  // The deadline counts from the end of the request and covers the status and window reads
  // together.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  Reply reply;
  uint32_t statusLength = 0;
  bool ok = readU32(fromChild_, statusLength, deadline, true) && statusLength <= kMaxText;
  if (ok) {
    reply.status.resize(statusLength);
    reply.window.resize(window);
    ok = readAll(fromChild_, reply.status.data(), statusLength, deadline, true) &&
         readAll(fromChild_, reply.window.data(), window, deadline, true);
  }
  if (!ok) {
    kill(pid_, SIGKILL);  // hung or dead: this session is over
    // stop writes its quit request to a dead child; with SIGPIPE ignored that write just fails.
    // pid_ becomes -1, so every later call returns nullopt at once.
    stop();
    return std::nullopt;
  }
  return reply;
}

std::optional<std::string> MarkdevSession::command(std::string_view text) {
  auto reply = call(text, 0, timeout_);
  if (!reply) return std::nullopt;
  return reply->status;
}

std::optional<Bytes> MarkdevSession::readBack(std::string_view text, size_t window) {
  // A window over kMaxText would make the child exit, so it is refused here, before the narrowing
  // to uint32_t.
  if (window > kMaxText) return std::nullopt;
  auto reply = call(text, static_cast<uint32_t>(window), timeout_);
  if (!reply) return std::nullopt;
  return reply->window;
}

}  // namespace e2e
