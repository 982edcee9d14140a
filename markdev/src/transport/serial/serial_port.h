// A serial line to the reader: raw 115200 8N1, no flow control, opened
// exclusively. Frames go out behind a 3-byte preamble; the wait reads the
// line as bytes arrive and feeds them to the receiver on the calling thread.
#pragma once

#include <chrono>
#include <string>

#include "transport/transport.h"

namespace markdev {

inline constexpr std::chrono::milliseconds kFullWait{1000};   // wait for an answer frame
inline constexpr std::chrono::milliseconds kShortWait{80};    // the online probe's wait

// True when path names a device that exists and can be opened exclusively now.
bool probePort(const std::string& path);

class SerialPort final : public Transport {
 public:
  SerialPort() = default;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;
  ~SerialPort() override { close(); }

  // Opens path, closing whatever port was open before.
  bool open(const std::string& path);
  void close();

  void sendFrame(std::span<const uint8_t> frame) override;
  void waitFrame(Receiver& rx, bool shortWait) override;
  bool carriesBlockRequests() const override { return false; }
  bool lineLost() const override { return lost_; }

 private:
  bool writeAll(const uint8_t* bytes, size_t n);
  void discardInput();

  int fd_ = -1;
  bool lost_ = false;
};

}  // namespace markdev
