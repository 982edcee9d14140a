// The connection to the virtual reader: a Unix SEQPACKET socket, one packet
// per USB transfer. The first byte of a packet names it:
//   'W' + 1..64 bytes  host -> reader, one bulk OUT transfer
//   'R' + 1..64 bytes  reader -> host, one bulk IN transfer
//   'P'                presence ping; the reader answers 'P' at once
#pragma once

#include <cstdint>
#include <string>

namespace ch375 {

inline constexpr uint32_t kSimTransferSize = 64;
// Long enough that a busy machine delaying the reader's answer is not taken
// for an absent reader; a socket with no reader behind it fails at connect.
inline constexpr int kPresenceWaitMs = 1000;
inline constexpr uint32_t kSimDefaultTimeoutMs = 5000;

class SimConnection {
 public:
  SimConnection() = default;
  SimConnection(const SimConnection&) = delete;
  SimConnection& operator=(const SimConnection&) = delete;
  ~SimConnection() { disconnect(); }

  // Connects to socketPath when not connected there yet, then checks that the
  // reader answers a ping; a kept connection that the reader closed is
  // replaced once. False (and disconnected) when the reader does not answer.
  bool open(const std::string& socketPath);
  void setTimeouts(uint32_t writeMs, uint32_t readMs);
  // Sends the bytes as transfers of at most 64 bytes; *length = bytes sent.
  bool write(const uint8_t* buffer, uint32_t* length);
  // Takes the next transfer from the reader, at most *length bytes of it.
  bool read(uint8_t* buffer, uint32_t* length);

  bool connected() const { return fd_ >= 0; }
  void disconnect();

 private:
  // Waits up to ms (0: without limit) for the socket to become ready.
  bool waitReady(short events, int ms);
  // Receives one packet into packet_; its size, 0 on time-out, -1 when the
  // connection broke (the connection is then closed).
  int receive(int ms);
  bool sendPacket(const uint8_t* bytes, size_t n);
  enum class Presence { kAnswered, kConnectionLost, kAbsent };
  // Connects when not connected and pings the reader.
  Presence ping(const std::string& socketPath);

  int fd_ = -1;
  std::string path_;
  uint32_t writeTimeoutMs_ = kSimDefaultTimeoutMs;
  uint32_t readTimeoutMs_ = kSimDefaultTimeoutMs;
  uint8_t packet_[1 + kSimTransferSize + 1]{};  // one byte extra shows an oversized packet
};

}  // namespace ch375
