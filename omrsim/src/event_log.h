// Where the simulator reports what it sees: protocol violations by the host
// (counted, always logged with --verbose) and plain notes (verbose only).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace omrsim {

class EventLog {
 public:
  using Sink = std::function<void(const std::string&)>;

  EventLog() = default;
  EventLog(bool verbose, Sink sink) : verbose_(verbose), sink_(std::move(sink)) {}

  // Something the host did against the link or command rules.
  void Violation(const std::string& what);
  // Something worth knowing when tracing a session.
  void Note(const std::string& what);

  uint64_t violations() const { return violations_; }
  const std::string& last_violation() const { return last_violation_; }
  void Reset() {
    violations_ = 0;
    last_violation_.clear();
  }

 private:
  bool verbose_ = false;
  Sink sink_;
  uint64_t violations_ = 0;
  std::string last_violation_;
};

std::string HexBytes(const uint8_t* data, std::size_t size, std::size_t max_shown = 16);

}  // namespace omrsim
