// The USB calls the device table needs, behind an interface: libusb for real
// readers, a scripted stand-in in tests. Results are libusb error codes.
#pragma once

#include <cstdint>
#include <vector>

namespace ch375 {

// Identity of one attached device; a device plugged in again gets a new one.
using DeviceId = const void*;
using DeviceHandle = void*;

struct AttachedDevice {
  DeviceId id = nullptr;
  uint16_t vendor = 0;
  uint16_t product = 0;
  uint8_t bus = 0;
  uint8_t address = 0;
};

class UsbBackend {
 public:
  virtual ~UsbBackend() = default;
  // False while USB cannot be used at all (asked again at every open).
  virtual bool start() = 0;
  // The attached devices in enumeration order. Their ids stay valid until
  // the next call.
  virtual std::vector<AttachedDevice> devices() = 0;
  virtual int open(DeviceId device, DeviceHandle& handle) = 0;
  // Claims interface 0, detaching a kernel driver where the platform can.
  virtual int claim(DeviceHandle handle) = 0;
  // Releases the interface and closes.
  virtual void close(DeviceHandle handle) = 0;
  virtual DeviceId deviceOf(DeviceHandle handle) = 0;
  virtual int bulkTransfer(DeviceHandle handle, uint8_t endpoint, uint8_t* data, int length, int* transferred,
                           unsigned int timeoutMs) = 0;
  virtual void clearHalt(DeviceHandle handle, uint8_t endpoint) = 0;
};

}  // namespace ch375
