// The serial line on Windows: a COM port handle opened without sharing,
// read with COMMTIMEOUTS. Wait-for-event calls are not used: some drivers
// (and pseudo-terminals behind an emulation layer) signal them at once
// with an empty mask. Modem-line calls that a port refuses are tolerated.
#include "transport/serial/serial_port.h"

#include <windows.h>

#include <algorithm>
#include <array>

#include "platform/message_pump.h"

namespace markdev {

bool SerialPort::lineLost() const { return lost_; }

namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD kInQueue = 40960;
constexpr DWORD kOutQueue = 4096;
// The longest a wait goes without handling the thread's messages (one read
// blocks at most this long).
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
  readTimeoutMs_ = 0;  // 0 (a read without limit) is never kept: set the write time-out now
  if (!setReadTimeout(static_cast<unsigned long>(kPumpStep.count()))) {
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

// A read returns when its buffer is full or after ms milliseconds.
bool SerialPort::setReadTimeout(unsigned long ms) {
  if (ms == readTimeoutMs_) return true;
  COMMTIMEOUTS t{};
  t.ReadIntervalTimeout = 0;
  t.ReadTotalTimeoutMultiplier = 0;
  t.ReadTotalTimeoutConstant = ms;
  t.WriteTotalTimeoutMultiplier = 0;
  t.WriteTotalTimeoutConstant = static_cast<DWORD>(kFullWait.count());
  if (!SetCommTimeouts(handle_, &t)) return false;
  readTimeoutMs_ = ms;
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

void SerialPort::discardInput() { PurgeComm(handle_, PURGE_RXCLEAR); }

void SerialPort::waitFrame(Receiver& rx, bool shortWait) {
  if (!handle_) return;
  const auto start = Clock::now();
  const auto deadline = start + (shortWait ? kShortWait : kFullWait);
  auto lastPump = start;  // the call that led here has just handled the messages
  std::array<uint8_t, kMaxFrameSize> chunk{};
  while (!rx.frameComplete) {
    const auto now = Clock::now();
    if (now - lastPump >= kPumpStep) {
      pumpWaitingMessages();
      lastPump = now;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    if (left.count() <= 0) return;
    // One read returns once it holds the fewest bytes that could complete
    // the frame (so never a byte beyond it), or when the messages are due.
    const auto step = std::min(left, kPumpStep);
    const size_t want = std::min(bytesToComplete(rx), chunk.size());
    unsigned long got = 0;
    if (!setReadTimeout(static_cast<unsigned long>(step.count()))) return;
    const bool ok = readSome(chunk.data(), want, &got);
    for (size_t i = 0; i < got && i < want; ++i) feedByte(rx, chunk[i]);
    if (!ok) return;
  }
}

}  // namespace markdev
