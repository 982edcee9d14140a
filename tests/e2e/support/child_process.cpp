/*
 * Starts test programs as child processes and supervises them, along with small file helpers.
 * `start` forks; the child applies the environment, sends stdout and stderr to files, and execs
 * the program, while the parent records the pid. `wait` and `stop` reap the child through `reap`,
 * which polls against a deadline and clears `pid_` once the child is gone, so later calls do
 * nothing. `stop` escalates from SIGTERM to SIGKILL. `waitForLine` polls a file whose content
 * `readFile` returns, and `TempDir` creates a unique directory and deletes it on destruction.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace e2e {

// An empty value unsets the variable, which is how tests express "unset". This runs only in the
// forked child, so the test process's own environment is never changed.
void applyEnvironment(const Environment& env) {
  for (const auto& [name, value] : env) {
    if (value.empty())
      unsetenv(name.c_str());
    else
      setenv(name.c_str(), value.c_str(), 1);
  }
}

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& args, const Environment& env,
                         const std::string& stdoutFile, const std::string& stderrFile) {
  std::vector<std::string> argvStrings{program};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    applyEnvironment(env);
    const int out = open(stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Exit code 126 marks failed redirection and 127 (below) a failed exec. `wait` reports both as
    // ordinary exit codes.
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    std::vector<char*> argv;
    for (std::string& s : argvStrings) argv.push_back(s.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  pid_ = pid;
  return true;
}

bool ChildProcess::signal(int sig) const { return pid_ > 0 && kill(pid_, sig) == 0; }

bool ChildProcess::reap(std::chrono::milliseconds timeout, int& status) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    // An error from `waitpid` also ends the wait and clears `pid_`; `status` then keeps the
    // caller's initial value.
    if (r == pid_ || r < 0) {
      pid_ = -1;
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int ChildProcess::wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  int status = 0;
  if (!reap(timeout, status)) {
    stop();
    return -1;
  }
  // Returns the exit code only for a normal exit; a signal death, a timeout or no child at all
  // gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Returns the raw wait status, or 0 when there is no child.
int ChildProcess::stop(std::chrono::milliseconds grace) {
  if (pid_ <= 0) return 0;
  kill(pid_, SIGTERM);
  int status = 0;
  if (!reap(grace, status)) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  return status;
}

// A file that cannot be opened yields an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool waitForLine(const std::string& file, const std::string& line, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Rereads the whole file on each pass and needs an exact whole-line match. It checks at least
  // once, even with a zero timeout.
  do {
    std::istringstream text(readFile(file));
    for (std::string l; std::getline(text, l);)
      if (l == line) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

TempDir::TempDir() {
  char tmpl[] = "/tmp/omr-e2e-XXXXXX";
  // If `mkdtemp` fails, `path_` stays empty and the destructor deletes nothing.
  if (mkdtemp(tmpl)) path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

}  // namespace e2e
