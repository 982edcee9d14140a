// A host program driven line by line over pipes: each line written to its
// standard input is one command, each line it prints one reply.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace usbk {

class LineHost {
 public:
  LineHost() = default;
  LineHost(const LineHost&) = delete;
  LineHost& operator=(const LineHost&) = delete;
  ~LineHost();

  // Runs command[0] with the rest as arguments and env added to the
  // environment; its standard error goes to stderrFile.
  bool start(const std::vector<std::string>& command, const std::map<std::string, std::string>& env,
             const std::string& stderrFile);
  // Sends one line and waits up to timeout for the reply line; nullopt when
  // none came (the host is then killed).
  std::optional<std::string> ask(const std::string& line,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(60));
  void stop();

 private:
  pid_t pid_ = -1;
  int toHost_ = -1;
  int fromHost_ = -1;
  std::string pending_;
};

}  // namespace usbk
