// The CH375 readers attached over USB, numbered in enumeration order, and the
// open handle and time-outs of each number.
#pragma once

#include <libusb.h>

#include <array>
#include <cstdint>
#include <set>

namespace ch375 {

inline constexpr uint32_t kMaxDevices = 16;
inline constexpr uint32_t kTransferSize = 64;
inline constexpr uint32_t kDefaultTimeoutMs = 5000;

class UsbDevices {
 public:
  UsbDevices() = default;
  UsbDevices(const UsbDevices&) = delete;
  UsbDevices& operator=(const UsbDevices&) = delete;
  ~UsbDevices();

  // The open handle of the index-th reader, opening it when needed; nullptr
  // when there is no such reader or it cannot be opened.
  libusb_device_handle* open(uint32_t index);
  bool setTimeouts(uint32_t index, uint32_t writeMs, uint32_t readMs);
  // Bulk transfers on an open device. A device found unplugged is closed, so
  // the next open looks for it afresh.
  bool write(uint32_t index, uint8_t* buffer, uint32_t* length);
  bool read(uint32_t index, uint8_t* buffer, uint32_t* length);

 private:
  struct Slot {
    libusb_device_handle* handle = nullptr;
    uint32_t writeTimeoutMs = kDefaultTimeoutMs;
    uint32_t readTimeoutMs = kDefaultTimeoutMs;
  };

  libusb_context* context();
  libusb_device_handle* openDevice(libusb_device* device);
  void close(Slot& slot);
  void reportAccessDenied(libusb_device* device);

  libusb_context* context_ = nullptr;
  std::array<Slot, kMaxDevices> slots_{};
  std::set<uint32_t> accessReported_;  // bus << 8 | address
};

// True for the vendor:product pairs of the reader's USB chip.
bool isReader(const libusb_device_descriptor& descriptor);

}  // namespace ch375
