// The serial line on Windows: a COM port handle opened without sharing,
// read with COMMTIMEOUTS. Wait-for-event calls are not used: some drivers
// (and pseudo-terminals behind an emulation layer) signal them at once
// with an empty mask. Modem-line calls that a port refuses are tolerated.
#include "transport/serial/serial_port.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/message_pump.h"

namespace markdev {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::array<uint8_t, 3> kPreamble{0x00, 0x00, 0x00};
constexpr size_t kReadChunk = 4096;
constexpr DWORD kInQueue = 40960;
constexpr DWORD kOutQueue = 4096;
// The longest one read blocks before the thread's messages are handled again.
constexpr std::chrono::milliseconds kPumpStep{10};

HANDLE openExclusive(const std::string& path) {
  // No sharing: a port that anyone holds open fails here.
  return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

bool configureRaw(HANDLE h) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(h, &dcb)) return false;
  dcb.BaudRate = CBR_115200;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fAbortOnError = FALSE;
  if (!SetCommState(h, &dcb)) return false;
  // Queue sizes and modem lines are requests only: a port that refuses them
  // still carries the bytes.
  SetupComm(h, kInQueue, kOutQueue);
  EscapeCommFunction(h, CLRDTR);
  EscapeCommFunction(h, CLRRTS);
  PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR);
  return true;
}

}  // namespace

bool probePort(const std::string& path) {
  const HANDLE h = openExclusive(path);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

bool SerialPort::open(const std::string& path) {
  close();
  const HANDLE h = openExclusive(path);
  if (h == INVALID_HANDLE_VALUE) return false;
  if (!configureRaw(h)) {
    CloseHandle(h);
    return false;
  }
  handle_ = h;
  readInterval_ = 0;  // {0, 0} is never set: the next call writes the time-outs
  readTotal_ = 0;
  if (!setReadTimeouts(MAXDWORD, 0)) {
    close();
    return false;
  }
  lost_ = false;
  return true;
}

void SerialPort::close() {
  if (handle_) CloseHandle(handle_);
  handle_ = nullptr;
}

// interval MAXDWORD with total 0: a read returns at once with what has
// arrived. interval 0 with total t: a read returns when its buffer is full
// or after t ms.
bool SerialPort::setReadTimeouts(unsigned long interval, unsigned long total) {
  if (interval == readInterval_ && total == readTotal_) return true;
  COMMTIMEOUTS t{};
  t.ReadIntervalTimeout = interval;
  t.ReadTotalTimeoutMultiplier = 0;
  t.ReadTotalTimeoutConstant = total;
  t.WriteTotalTimeoutMultiplier = 0;
  t.WriteTotalTimeoutConstant = static_cast<DWORD>(kFullWait.count());
  if (!SetCommTimeouts(handle_, &t)) return false;
  readInterval_ = interval;
  readTotal_ = total;
  return true;
}

bool SerialPort::readSome(uint8_t* buffer, size_t size, unsigned long* got) {
  *got = 0;
  if (ReadFile(handle_, buffer, static_cast<DWORD>(size), got, nullptr)) return true;
  // A port that fails a read has gone (an unplugged adapter).
  lost_ = true;
  return false;
}

bool SerialPort::writeAll(const uint8_t* bytes, size_t n) {
  DWORD written = 0;
  // The port's write time-out bounds this call; a short write is a line that does not drain.
  if (!WriteFile(handle_, bytes, static_cast<DWORD>(n), &written, nullptr)) {
    lost_ = true;
    return false;
  }
  return written == n;
}

void SerialPort::discardInput() {
  std::array<uint8_t, kReadChunk> chunk{};
  unsigned long got = 0;
  if (!setReadTimeouts(MAXDWORD, 0)) return;
  while (readSome(chunk.data(), chunk.size(), &got) && got > 0) {
  }
}

void SerialPort::sendFrame(std::span<const uint8_t> frame) {
  if (!handle_ || frame.size() > kMaxFrameSize) return;
  // Bytes that came in since the last wait belong to no exchange.
  discardInput();
  std::array<uint8_t, kPreamble.size() + kMaxFrameSize> block{};
  std::memcpy(block.data(), kPreamble.data(), kPreamble.size());
  std::memcpy(block.data() + kPreamble.size(), frame.data(), frame.size());
  writeAll(block.data(), kPreamble.size() + frame.size());
}

void SerialPort::waitFrame(Receiver& rx, bool shortWait) {
  if (!handle_) return;
  const auto deadline = Clock::now() + (shortWait ? kShortWait : kFullWait);
  std::array<uint8_t, kReadChunk> chunk{};
  while (!rx.frameComplete) {
    pumpWaitingMessages();
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return;
    // Block until the first byte arrives (or the messages are due again),
    // then take what else has arrived without waiting, and feed it all.
    unsigned long first = 0;
    const auto step = std::min(left, std::chrono::ceil<std::chrono::milliseconds>(kPumpStep));
    if (!setReadTimeouts(0, static_cast<unsigned long>(step.count())) || !readSome(chunk.data(), 1, &first)) return;
    if (first == 0) continue;
    unsigned long more = 0;
    const bool drained = setReadTimeouts(MAXDWORD, 0) && readSome(chunk.data() + 1, chunk.size() - 1, &more);
    for (size_t i = 0; i < 1 + more; ++i) feedByte(rx, chunk[i]);
    if (!drained) return;
  }
}

}  // namespace markdev
