// Where the simulator reports what it sees: protocol violations by the host
// (counted, always logged with --verbose) and plain notes (verbose only).
//
// A report's text is a string, or a function that makes it: a made text is
// only built when it is kept, so a busy quiet reader spends nothing on texts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

namespace omrsim {

class EventLog {
 public:
  using Sink = std::function<void(const std::string&)>;

  EventLog() = default;
  EventLog(bool verbose, Sink sink) : verbose_(verbose), sink_(std::move(sink)) {}

  // A log that counts violations and keeps no texts, for callers that never
  // read them.
  static EventLog Counting() {
    EventLog log;
    log.keep_texts_ = false;
    return log;
  }

  // Something the host did against the link or command rules.
  template <typename Text>
  void Violation(Text &&what) {
    ++violations_;
    if (keep_texts_) Keep(Make(std::forward<Text>(what)));
  }
  // Something worth knowing when tracing a session.
  template <typename Text>
  void Note(Text &&what) {
    if (tracing()) sink_(Make(std::forward<Text>(what)));
  }
  // Whether notes go anywhere.
  bool tracing() const { return verbose_ && sink_; }

  uint64_t violations() const { return violations_; }
  const std::string& last_violation() const { return last_violation_; }
  void Reset() {
    violations_ = 0;
    last_violation_.clear();
  }

 private:
  template <typename Text>
  static std::string Make(Text &&what) {
    if constexpr (std::is_invocable_v<Text>)
      return std::forward<Text>(what)();
    else
      return std::string(std::forward<Text>(what));
  }
  void Keep(std::string what);

  bool verbose_ = false;
  bool keep_texts_ = true;
  Sink sink_;
  uint64_t violations_ = 0;
  std::string last_violation_;
};

std::string HexBytes(const uint8_t* data, std::size_t size, std::size_t max_shown = 16);

}  // namespace omrsim
