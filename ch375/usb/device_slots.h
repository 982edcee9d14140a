// The CH375 readers attached over USB, numbered by bus and address (the
// order they were plugged in), and the open handle and time-outs of each
// number.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "usb_backend.h"

namespace ch375 {

inline constexpr uint32_t kMaxDevices = 16;
inline constexpr uint32_t kTransferSize = 64;
inline constexpr uint32_t kDefaultTimeoutMs = 5000;
inline constexpr uint8_t kEndpointOut = 0x02;
inline constexpr uint8_t kEndpointIn = 0x82;
// Zero-length packets a read skips before it gives up on an answer.
inline constexpr int kMaxEmptyPackets = 16;

// True for the vendor:product pairs of the reader's USB chip.
bool isReader(uint16_t vendor, uint16_t product);

class UsbDevices {
 public:
  using MessageSink = std::function<void(const std::string&)>;

  // messages receives the lines meant for the user (standard error by default).
  explicit UsbDevices(UsbBackend& usb, MessageSink messages = {});
  UsbDevices(const UsbDevices&) = delete;
  UsbDevices& operator=(const UsbDevices&) = delete;
  ~UsbDevices();

  // The open handle of the index-th reader, opening it when needed; nullptr
  // when there is no such reader or it cannot be opened.
  DeviceHandle open(uint32_t index);
  bool setTimeouts(uint32_t index, uint32_t writeMs, uint32_t readMs);
  // Bulk transfers on an open device. A device found unplugged is closed, so
  // the next open looks for it afresh. A read delivers the next packet that
  // holds bytes: zero-length packets are skipped.
  bool write(uint32_t index, uint8_t* buffer, uint32_t* length);
  bool read(uint32_t index, uint8_t* buffer, uint32_t* length);

 private:
  struct Slot {
    DeviceHandle handle = nullptr;
    uint32_t writeTimeoutMs = kDefaultTimeoutMs;
    uint32_t readTimeoutMs = kDefaultTimeoutMs;
  };

  DeviceHandle openDevice(const AttachedDevice& device);
  void close(Slot& slot);
  // One bulk transfer; a halted endpoint is cleared and the transfer tried again.
  int transfer(Slot& slot, uint8_t endpoint, uint8_t* data, int length, int* done, uint32_t timeoutMs);

  UsbBackend& usb_;
  MessageSink messages_;
  std::array<Slot, kMaxDevices> slots_{};
  std::set<uint32_t> accessReported_;  // bus << 8 | address
  std::set<uint32_t> busyReported_;
};

}  // namespace ch375
