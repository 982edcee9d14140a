// Child processes for end-to-end runs: a program started with extra
// environment variables and its output in files, stopped by signal.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace e2e {

using Environment = std::map<std::string, std::string>;  // an empty value unsets the variable

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { stop(); }

  // Runs program with args; its standard output and error go to the files.
  bool start(const std::string& program, const std::vector<std::string>& args, const Environment& env,
             const std::string& stdoutFile, const std::string& stderrFile);
  bool signal(int sig) const;
  // Waits for the program to end by itself, up to timeout; its exit status,
  // or -1 when it was still running and has been killed.
  int wait(std::chrono::milliseconds timeout);
  // SIGTERM, then SIGKILL when it has not ended within grace. Returns the wait status.
  int stop(std::chrono::milliseconds grace = std::chrono::milliseconds(3000));
  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

 private:
  // Waits up to timeout for the program to end; true (and the status) when it did.
  bool reap(std::chrono::milliseconds timeout, int& status);

  pid_t pid_ = -1;
};

// Sets (or, for empty values, unsets) the variables in this process.
void applyEnvironment(const Environment& env);

std::string readFile(const std::string& path);

// Waits until file holds a line equal to line, up to timeout.
bool waitForLine(const std::string& file, const std::string& line, std::chrono::milliseconds timeout);

// A fresh private folder under /tmp, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace e2e
