// UsbBackend on libusb-1.0.
#pragma once

#include <libusb.h>

#include "usb_backend.h"

namespace ch375 {

// Keeps one libusb context and the last device list for the life of the object.
class LibusbBackend : public UsbBackend {
 public:
  LibusbBackend() = default;
  // Copying is deleted because two copies would free the same list and exit the same context
  // twice.
  LibusbBackend(const LibusbBackend&) = delete;
  LibusbBackend& operator=(const LibusbBackend&) = delete;
  ~LibusbBackend() override;

  bool start() override;
  std::vector<AttachedDevice> devices() override;
  int open(DeviceId device, DeviceHandle& handle) override;
  int claim(DeviceHandle handle) override;
  void close(DeviceHandle handle) override;
  DeviceId deviceOf(DeviceHandle handle) override;
  int bulkTransfer(DeviceHandle handle, uint8_t endpoint, uint8_t* data, int length, int* transferred,
                   unsigned int timeoutMs) override;
  void clearHalt(DeviceHandle handle, uint8_t endpoint) override;

 private:
  void freeList();

  // Stays null until libusb_init succeeds, and start tries again while it is null.
  libusb_context* context_ = nullptr;
  libusb_device** list_ = nullptr;  // the last enumeration, holding its devices
};

}  // namespace ch375
