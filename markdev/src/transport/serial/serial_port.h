// A serial line to the reader: raw 115200 8N1, no flow control, opened
// exclusively. Frames go out behind a 3-byte preamble; the wait reads the
// line as bytes arrive and feeds them to the receiver on the calling thread.
// serial_port.cpp holds the POSIX port (termios), serial_port_win32.cpp the
// Windows one (a COM port handle); serial_frame.cpp what they share.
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
  // The line went away: seen during an exchange, or (POSIX) a hang-up the
  // port reports now, so that a line that vanished between two commands is
  // given up before the next one is tried on it.
  bool lineLost() const override;

 private:
  bool writeAll(const uint8_t* bytes, size_t n);
  void discardInput();

#if defined(_WIN32)
  bool isOpen() const { return handle_ != nullptr; }
  bool readSome(uint8_t* buffer, size_t size, unsigned long* got);
  bool setReadTimeout(unsigned long ms);

  void* handle_ = nullptr;          // the COM port's HANDLE, nullptr when closed
  unsigned long readTimeoutMs_ = 0;  // the read time-out the port holds now
#else
  bool isOpen() const { return fd_ >= 0; }

  int fd_ = -1;
#endif
  bool lost_ = false;
};

}  // namespace markdev
