// CH375 interface for real readers, on libusb-1.0. One lock serialises the
// calls; the device table lives until the library is unloaded.
#include <mutex>

#include "ch375.h"
#include "device_slots.h"
#include "libusb_backend.h"

namespace {

std::mutex& lock() {
  static std::mutex m;
  return m;
}

ch375::UsbDevices& devices() {
  static ch375::LibusbBackend usb;
  static ch375::UsbDevices d(usb);
  return d;
}

void* const kNoDevice = reinterpret_cast<void*>(~uintptr_t{0});

}  // namespace

extern "C" {

void* CH375OpenDevice(uint32_t index) {
  std::lock_guard guard(lock());
  ch375::DeviceHandle handle = devices().open(index);
  return handle ? handle : kNoDevice;
}

int32_t CH375SetTimeout(uint32_t index, uint32_t writeMs, uint32_t readMs) {
  std::lock_guard guard(lock());
  return devices().setTimeouts(index, writeMs, readMs) ? 1 : 0;
}

int32_t CH375WriteData(uint32_t index, void* buffer, uint32_t* length) {
  std::lock_guard guard(lock());
  return devices().write(index, static_cast<uint8_t*>(buffer), length) ? 1 : 0;
}

int32_t CH375ReadData(uint32_t index, void* buffer, uint32_t* length) {
  std::lock_guard guard(lock());
  return devices().read(index, static_cast<uint8_t*>(buffer), length) ? 1 : 0;
}

}  // extern "C"
