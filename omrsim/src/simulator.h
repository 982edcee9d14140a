// The running simulator: builds the reader from the options, opens the
// endpoints and serves them in one poll loop until SIGINT or SIGTERM.
#pragma once

#include <memory>
#include <string>

#include "event_log.h"
#include "faults.h"
#include "options.h"
#include "pty_endpoint.h"
#include "reader_model.h"
#include "usb_endpoint.h"

namespace omrsim {

class Simulator {
 public:
  explicit Simulator(const Options& options);
  ~Simulator();

  // Loads the deck and firmware, creates the endpoints; false with a message.
  bool Start(std::string& error);
  // Serves until a terminating signal; returns the process exit code.
  int Run();
  uint64_t violations() const { return log_.violations(); }

 private:
  Options options_;
  EventLog log_;
  Faults faults_;
  std::unique_ptr<ReaderModel> model_;
  std::unique_ptr<PtyEndpoint> serial_;
  std::unique_ptr<UsbEndpoint> usb_;
  int signal_fd_ = -1;
};

}  // namespace omrsim
