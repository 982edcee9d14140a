#include "device_slots.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace ch375 {
namespace {

constexpr uint8_t kEndpointOut = 0x02;
constexpr uint8_t kEndpointIn = 0x82;
constexpr int kInterface = 0;
constexpr const char* kUdevRule = "60-omr-reader.rules";

// libusb counts 0 as "no limit" too, so time-outs pass through unchanged.
unsigned int timeoutOf(uint32_t ms) { return static_cast<unsigned int>(ms); }

}  // namespace

bool isReader(const libusb_device_descriptor& d) {
  return d.idProduct == 0x5537 && (d.idVendor == 0x4348 || d.idVendor == 0x1a86);
}

UsbDevices::~UsbDevices() {
  for (Slot& slot : slots_) close(slot);
  if (context_) libusb_exit(context_);
}

libusb_context* UsbDevices::context() {
  // A failed start (no USB file system, for example) is tried again at the
  // next open: the machine may have gained one since.
  if (!context_ && libusb_init(&context_) != LIBUSB_SUCCESS) context_ = nullptr;
  return context_;
}

void UsbDevices::close(Slot& slot) {
  if (!slot.handle) return;
  libusb_release_interface(slot.handle, kInterface);
  libusb_close(slot.handle);
  slot.handle = nullptr;
}

void UsbDevices::reportAccessDenied(libusb_device* device) {
  const uint32_t key = uint32_t{libusb_get_bus_number(device)} << 8 | libusb_get_device_address(device);
  if (!accessReported_.insert(key).second) return;
  std::fprintf(stderr,
               "ch375usb: no permission to open the reader on USB bus %03u device %03u; "
               "install the udev rule %s (into /etc/udev/rules.d), run "
               "'udevadm control --reload' and plug the reader in again\n",
               libusb_get_bus_number(device), libusb_get_device_address(device), kUdevRule);
}

libusb_device_handle* UsbDevices::openDevice(libusb_device* device) {
  libusb_device_handle* handle = nullptr;
  const int rc = libusb_open(device, &handle);
  if (rc == LIBUSB_ERROR_ACCESS) reportAccessDenied(device);
  if (rc != LIBUSB_SUCCESS) return nullptr;
  // Not every platform can detach a kernel driver; claiming tells.
  libusb_set_auto_detach_kernel_driver(handle, 1);
  if (libusb_claim_interface(handle, kInterface) != LIBUSB_SUCCESS) {
    libusb_close(handle);
    return nullptr;
  }
  return handle;
}

libusb_device_handle* UsbDevices::open(uint32_t index) {
  if (index >= kMaxDevices) return nullptr;
  Slot& slot = slots_[index];
  libusb_context* ctx = context();
  if (!ctx) return nullptr;

  libusb_device** list = nullptr;
  const ssize_t count = libusb_get_device_list(ctx, &list);
  std::vector<libusb_device*> readers;
  for (ssize_t i = 0; i < count; ++i) {
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(list[i], &descriptor) == LIBUSB_SUCCESS && isReader(descriptor))
      readers.push_back(list[i]);
  }

  libusb_device* wanted = index < readers.size() ? readers[index] : nullptr;
  // The same device still attached: keep its handle. Anything else (gone,
  // replugged, another reader at this number) is opened afresh.
  if (slot.handle && libusb_get_device(slot.handle) != wanted) close(slot);
  if (!slot.handle && wanted) slot.handle = openDevice(wanted);

  if (count >= 0) libusb_free_device_list(list, 1);
  return slot.handle;
}

bool UsbDevices::setTimeouts(uint32_t index, uint32_t writeMs, uint32_t readMs) {
  if (index >= kMaxDevices) return false;
  slots_[index].writeTimeoutMs = writeMs;
  slots_[index].readTimeoutMs = readMs;
  return true;
}

bool UsbDevices::write(uint32_t index, uint8_t* buffer, uint32_t* length) {
  if (!length) return false;
  const uint32_t wanted = *length;
  *length = 0;
  if (!buffer || index >= kMaxDevices || !slots_[index].handle) return false;
  Slot& slot = slots_[index];
  int done = 0;
  const int rc = libusb_bulk_transfer(slot.handle, kEndpointOut, buffer,
                                      static_cast<int>(std::min<uint32_t>(wanted, INT_MAX)), &done,
                                      timeoutOf(slot.writeTimeoutMs));
  *length = static_cast<uint32_t>(std::max(done, 0));
  if (rc == LIBUSB_ERROR_NO_DEVICE) close(slot);
  return rc == LIBUSB_SUCCESS;
}

bool UsbDevices::read(uint32_t index, uint8_t* buffer, uint32_t* length) {
  if (!length) return false;
  const uint32_t room = *length;
  *length = 0;
  if (!buffer || index >= kMaxDevices || !slots_[index].handle) return false;
  Slot& slot = slots_[index];
  // Always ask for a whole packet: a smaller request would overflow when the
  // reader sends a full one. Bytes beyond the caller's room are dropped.
  uint8_t packet[kTransferSize];
  int done = 0;
  const int rc = libusb_bulk_transfer(slot.handle, kEndpointIn, packet, kTransferSize, &done,
                                      timeoutOf(slot.readTimeoutMs));
  if (rc == LIBUSB_ERROR_NO_DEVICE) close(slot);
  if (rc == LIBUSB_ERROR_PIPE) libusb_clear_halt(slot.handle, kEndpointIn);
  // A time-out after part of a transfer still delivers what came.
  if (rc != LIBUSB_SUCCESS && !(rc == LIBUSB_ERROR_TIMEOUT && done > 0)) return false;
  const uint32_t n = std::min({static_cast<uint32_t>(std::max(done, 0)), room, kTransferSize});
  std::memcpy(buffer, packet, n);
  *length = n;
  return true;
}

}  // namespace ch375
