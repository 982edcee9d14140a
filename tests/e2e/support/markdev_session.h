// markdev loaded with dlopen in a child process of its own, driven command by
// command over pipes. markdev's state is process-wide, so every scenario gets
// a fresh child; a child that hangs is killed and the call reports failure.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"

namespace e2e {

using Bytes = std::vector<uint8_t>;

// Runs command texts through markdev's OmrS and OmrG.
class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // OmrS(text) then OmrG: the reply up to its first zero byte; nullopt when
  // markdev could not be asked (its process died or hung).
  virtual std::optional<std::string> command(std::string_view text) = 0;
  // OmrS(text) then OmrG into a buffer of at least window + 1 bytes: the
  // buffer's first window bytes.
  virtual std::optional<Bytes> readBack(std::string_view text, size_t window) = 0;
};

// markdev loaded into this process (for a child that runs one scenario).
class InProcessMarkdev : public CommandRunner {
 public:
  // Loads the library; the environment must be set before.
  explicit InProcessMarkdev(const std::string& markdevLibrary);
  bool loaded() const { return omrS_ && omrG_; }
  std::optional<std::string> command(std::string_view text) override;
  std::optional<Bytes> readBack(std::string_view text, size_t window) override;
  // The reply of the last call up to its first zero byte.
  const std::string& lastStatus() const { return lastStatus_; }

 private:
  std::string lastStatus_;
  void (*omrS_)(const char*) = nullptr;
  void (*omrG_)(char*) = nullptr;
};

class MarkdevSession : public CommandRunner {
 public:
  MarkdevSession() = default;
  MarkdevSession(const MarkdevSession&) = delete;
  MarkdevSession& operator=(const MarkdevSession&) = delete;
  ~MarkdevSession() { stop(); }

  // Forks, applies env in the child, loads the library there (its standard
  // error goes to stderrFile). False when the child could not be started.
  bool start(const std::string& markdevLibrary, const Environment& env, const std::string& stderrFile);
  void stop();

  // A child that has not answered within the time-out is killed; the call
  // and every later one report nullopt.
  std::optional<std::string> command(std::string_view text) override;
  std::optional<Bytes> readBack(std::string_view text, size_t window) override;
  void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

 private:
  struct Reply {
    std::string status;
    Bytes window;
  };
  std::optional<Reply> call(std::string_view text, uint32_t window, std::chrono::milliseconds timeout);

  std::chrono::milliseconds timeout_ = std::chrono::seconds(90);
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
};

// A read-back text of exactly length characters selecting RxData from position 1.
inline std::string readBackText(size_t length) {
  std::string text = "001";
  if (length > 4) text.append(length - 4, ' ');
  text += '/';
  return text;
}

}  // namespace e2e
