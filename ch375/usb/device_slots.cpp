#include "device_slots.h"

#include <libusb.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace ch375 {
namespace {

constexpr const char* kUdevRule = "60-omr-reader.rules";

std::string accessDeniedMessage(const AttachedDevice& d) {
  char text[320];
  std::snprintf(text, sizeof text,
                "ch375usb: no permission to open the reader on USB bus %03u device %03u; "
                "install the udev rule %s (into /etc/udev/rules.d), run "
                "'udevadm control --reload' and plug the reader in again",
                d.bus, d.address, kUdevRule);
  return text;
}

std::string busyMessage(const AttachedDevice& d) {
  char text[200];
  std::snprintf(text, sizeof text,
                "ch375usb: the reader on USB bus %03u device %03u is in use by another program; close it and try again",
                d.bus, d.address);
  return text;
}

}  // namespace

bool isReader(uint16_t vendor, uint16_t product) {
  return product == 0x5537 && (vendor == 0x4348 || vendor == 0x1a86);
}

UsbDevices::UsbDevices(UsbBackend& usb, MessageSink messages) : usb_(usb), messages_(std::move(messages)) {
  if (!messages_) messages_ = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
}

UsbDevices::~UsbDevices() {
  for (Slot& slot : slots_) close(slot);
}

void UsbDevices::close(Slot& slot) {
  if (!slot.handle) return;
  usb_.close(slot.handle);
  slot.handle = nullptr;
}

DeviceHandle UsbDevices::openDevice(const AttachedDevice& device) {
  DeviceHandle handle = nullptr;
  const int rc = usb_.open(device.id, handle);
  // Each reason once per device: a host asks at every command.
  const uint32_t where = uint32_t{device.bus} << 8 | device.address;
  if (rc == LIBUSB_ERROR_ACCESS && accessReported_.insert(where).second) messages_(accessDeniedMessage(device));
  if (rc != LIBUSB_SUCCESS || !handle) return nullptr;
  const int claimed = usb_.claim(handle);
  if (claimed != LIBUSB_SUCCESS) {
    if (claimed == LIBUSB_ERROR_BUSY && busyReported_.insert(where).second) messages_(busyMessage(device));
    if (claimed == LIBUSB_ERROR_ACCESS && accessReported_.insert(where).second)
      messages_(accessDeniedMessage(device));
    usb_.close(handle);
    return nullptr;
  }
  return handle;
}

DeviceHandle UsbDevices::open(uint32_t index) {
  if (index >= kMaxDevices) return nullptr;
  Slot& slot = slots_[index];
  if (!usb_.start()) return nullptr;

  std::vector<AttachedDevice> readers;
  for (const AttachedDevice& d : usb_.devices())
    if (isReader(d.vendor, d.product)) readers.push_back(d);
  // libusb lists devices in no promised order (its Linux code lists the one
  // found last first); bus and address give the order they were plugged in.
  std::stable_sort(readers.begin(), readers.end(), [](const AttachedDevice& a, const AttachedDevice& b) {
    return std::pair(a.bus, a.address) < std::pair(b.bus, b.address);
  });
  const AttachedDevice* wanted = index < readers.size() ? &readers[index] : nullptr;

  // The same device still attached: keep its handle. Anything else (gone,
  // replugged, another reader at this number) is opened afresh.
  if (slot.handle && (!wanted || usb_.deviceOf(slot.handle) != wanted->id)) close(slot);
  if (!slot.handle && wanted) slot.handle = openDevice(*wanted);
  return slot.handle;
}

int UsbDevices::transfer(Slot& slot, uint8_t endpoint, uint8_t* data, int length, int* done, uint32_t timeoutMs) {
  const int rc = usb_.bulkTransfer(slot.handle, endpoint, data, length, done, timeoutMs);
  if (rc != LIBUSB_ERROR_PIPE) return rc;
  // A halted endpoint stays halted until the host clears it; then the
  // transfer is tried once more. A halt that comes back is cleared too, so
  // that the next transfer finds the endpoint working.
  usb_.clearHalt(slot.handle, endpoint);
  *done = 0;
  const int again = usb_.bulkTransfer(slot.handle, endpoint, data, length, done, timeoutMs);
  if (again == LIBUSB_ERROR_PIPE) usb_.clearHalt(slot.handle, endpoint);
  return again;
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
  // One transfer per 64 bytes: the reader takes a frame per transfer, and a
  // frame never exceeds 64 bytes.
  for (uint32_t sent = 0; sent < wanted;) {
    const int n = static_cast<int>(std::min(wanted - sent, kTransferSize));
    int done = 0;
    const int rc = transfer(slot, kEndpointOut, buffer + sent, n, &done, slot.writeTimeoutMs);
    sent += static_cast<uint32_t>(std::clamp(done, 0, n));
    *length = sent;
    if (rc == LIBUSB_ERROR_NO_DEVICE) close(slot);
    if (rc != LIBUSB_SUCCESS) return false;
    if (done < n) return false;
  }
  return true;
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
  int rc = LIBUSB_SUCCESS;
  // A packet of no bytes carries no answer: the answer comes in a later one.
  for (int empty = 0; empty <= kMaxEmptyPackets; ++empty) {
    done = 0;
    rc = transfer(slot, kEndpointIn, packet, kTransferSize, &done, slot.readTimeoutMs);
    if (rc != LIBUSB_SUCCESS || done > 0) break;
  }
  if (rc == LIBUSB_ERROR_NO_DEVICE) close(slot);
  // A time-out after part of a transfer still delivers what came.
  if (rc != LIBUSB_SUCCESS && !(rc == LIBUSB_ERROR_TIMEOUT && done > 0)) return false;
  const uint32_t n = std::min({static_cast<uint32_t>(std::max(done, 0)), room, kTransferSize});
  std::memcpy(buffer, packet, n);
  *length = n;
  return true;
}

}  // namespace ch375
