/*
 * Runs a host program with pipes on its standard input and output and its standard error in a
 * file, then trades one line for one reply line. start forks and execs the program; ask writes the
 * line and gathers output in pending_ until a newline comes or the deadline passes; stop closes
 * both pipes and reaps the child, killing it when it lingers. A failed ask calls stop, so pid_ is
 * -1 afterwards and every later ask returns nullopt at once.
 */
#include "line_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace usbk {

LineHost::~LineHost() { stop(); }

bool LineHost::start(const std::vector<std::string>& command, const std::map<std::string, std::string>& env,
                     const std::string& stderrFile) {
  int in[2], out[2];
  if (command.empty() || pipe2(in, O_CLOEXEC) != 0) return false;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return false;
  }
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    const int err = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // dup2 drops O_CLOEXEC on fds 0, 1 and 2 only, so the program inherits just those three; 126
    // means the redirection failed, 127 that execv did not run, which takes command[0] as a path
    // and does not search PATH.
    if (err < 0 || dup2(in[0], 0) < 0 || dup2(out[1], 1) < 0 || dup2(err, 2) < 0) _exit(126);
    std::vector<char*> argv;
    for (const std::string& s : command) argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  pid_ = pid;
  toHost_ = in[1];
  fromHost_ = out[0];
  return true;
}

std::optional<std::string> LineHost::ask(const std::string& line, std::chrono::milliseconds timeout) {
  if (pid_ < 0) return std::nullopt;
  const std::string text = line + "\n";
  if (write(toHost_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Text left after an earlier reply's newline is served before reading again, so a second line
    // printed for one command becomes the reply to the next ask.
    if (const size_t end = pending_.find('\n'); end != std::string::npos) {
      std::string reply = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return reply;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fromHost_, POLLIN, 0};
    // A passed deadline, a poll timeout or a poll error all end the wait.
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[4096];
    const ssize_t n = read(fromHost_, buffer, sizeof buffer);
    // End of file (the host exited) or a read error.
    if (n <= 0) break;
    pending_.append(buffer, static_cast<size_t>(n));
  }
  stop();
  return std::nullopt;
}

void LineHost::stop() {
  if (toHost_ >= 0) close(toHost_);
  if (fromHost_ >= 0) close(fromHost_);
  toHost_ = fromHost_ = -1;
  if (pid_ < 0) return;
  // Its standard input is closed: a host that is not stuck ends by itself.
  for (int i = 0; i < 200; ++i) {
    // 200 checks 10 ms apart give the host about two seconds before SIGKILL.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    usleep(10000);
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace usbk
