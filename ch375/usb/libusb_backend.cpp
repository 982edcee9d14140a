/*
 * Implements the UsbBackend calls on libusb-1.0 with one context, started on first use and retried
 * until it succeeds. It also keeps the most recent device list, which holds a reference to each
 * listed device, so the ids handed out by devices() stay valid until the next enumeration or
 * destruction. Handles and ids are the interface's untyped pointers cast back to libusb types.
 * Interface 0 is claimed after open and released before close.
 */
#include "libusb_backend.h"

namespace ch375 {
namespace {

constexpr int kInterface = 0;

libusb_device_handle* asHandle(DeviceHandle h) { return static_cast<libusb_device_handle*>(h); }

}  // namespace

// The list is freed before libusb_exit because its devices belong to the context.
LibusbBackend::~LibusbBackend() {
  freeList();
  if (context_) libusb_exit(context_);
}

bool LibusbBackend::start() {
  // A failed start (no USB file system, for example) is tried again later:
  // the machine may have gained one since.
  if (!context_ && libusb_init(&context_) != LIBUSB_SUCCESS) context_ = nullptr;
  return context_ != nullptr;
}

void LibusbBackend::freeList() {
  // Passing 1 drops the list's reference on each device, so ids from the previous devices() call
  // may stop being valid here.
  if (list_) libusb_free_device_list(list_, 1);
  list_ = nullptr;
}

// Each call discards the earlier list first, so only one enumeration is ever held.
std::vector<AttachedDevice> LibusbBackend::devices() {
  freeList();
  std::vector<AttachedDevice> found;
  if (!context_) return found;
  const ssize_t count = libusb_get_device_list(context_, &list_);
  // A negative count is a libusb error code; list_ is reset so freeList never frees a list it did
  // not get.
  if (count < 0) {
    list_ = nullptr;
    return found;
  }
  for (ssize_t i = 0; i < count; ++i) {
    libusb_device_descriptor d{};
    // A device whose descriptor cannot be read is left out of the result rather than reported with
    // empty fields.
    if (libusb_get_device_descriptor(list_[i], &d) != LIBUSB_SUCCESS) continue;
    found.push_back({list_[i], d.idVendor, d.idProduct, libusb_get_bus_number(list_[i]),
                     libusb_get_device_address(list_[i])});
  }
  return found;
}

int LibusbBackend::open(DeviceId device, DeviceHandle& handle) {
  libusb_device_handle* h = nullptr;
  // The interface keeps ids const, but libusb_open takes a non-const device, hence the cast.
  const int rc = libusb_open(const_cast<libusb_device*>(static_cast<const libusb_device*>(device)), &h);
  // The result code is passed back unchanged; UsbDevices::openDevice checks both it and the handle
  // before using either.
  handle = h;
  return rc;
}

int LibusbBackend::claim(DeviceHandle handle) {
  libusb_set_auto_detach_kernel_driver(asHandle(handle), 1);  // not supported everywhere; claiming tells
  return libusb_claim_interface(asHandle(handle), kInterface);
}

void LibusbBackend::close(DeviceHandle handle) {
  // The interface is released before the handle is closed, the reverse of the order in which claim
  // took it.
  libusb_release_interface(asHandle(handle), kInterface);
  libusb_close(asHandle(handle));
}

DeviceId LibusbBackend::deviceOf(DeviceHandle handle) { return libusb_get_device(asHandle(handle)); }

int LibusbBackend::bulkTransfer(DeviceHandle handle, uint8_t endpoint, uint8_t* data, int length, int* transferred,
                                unsigned int timeoutMs) {
  // libusb also counts a time-out of 0 as "no limit".
  return libusb_bulk_transfer(asHandle(handle), endpoint, data, length, transferred, timeoutMs);
}

void LibusbBackend::clearHalt(DeviceHandle handle, uint8_t endpoint) {
  libusb_clear_halt(asHandle(handle), endpoint);
}

}  // namespace ch375
