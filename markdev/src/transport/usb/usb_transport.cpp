#include "transport/usb/usb_transport.h"

#include <algorithm>
#include <array>

#include "transport/usb/ch375_functions.h"

namespace markdev {

bool openUsbDevice(const Ch375Functions& functions) {
  if (!functions.complete()) return false;
  if (functions.openDevice(kUsbDeviceIndex) == kCh375NoDevice) return false;
  functions.setTimeout(kUsbDeviceIndex, kUsbTimeoutMs, kUsbTimeoutMs);
  return true;
}

void UsbTransport::sendFrame(std::span<const uint8_t> frame) {
  // The interface takes a non-const buffer; hand it a copy so the caller's
  // frame stays untouched whatever the library does. The result is not
  // looked at: a lost write shows up as a missing answer.
  std::array<uint8_t, kUsbChunkSize> buffer{};
  const size_t n = std::min<size_t>(frame.size(), buffer.size());
  std::copy_n(frame.begin(), n, buffer.begin());
  uint32_t length = static_cast<uint32_t>(n);
  fn_.writeData(kUsbDeviceIndex, buffer.data(), &length);
}

void UsbTransport::waitFrame(Receiver& rx, bool /*shortWait: a USB read has one fixed time-out*/) {
  // A read that ends inside a frame (the device sent it in two packets) is
  // followed by another for the rest; a frame is at most 64 bytes, so this
  // ends after as many reads at the most.
  for (uint32_t reads = 0; reads < kUsbChunkSize; ++reads) {
    std::array<uint8_t, kUsbChunkSize> buffer{};
    uint32_t length = kUsbChunkSize;
    const int32_t ok = fn_.readData(kUsbDeviceIndex, buffer.data(), &length);
    // Only the low byte of the result counts.
    if ((ok & 0xFF) == 0 || length == 0) return;
    // Never trust the reported length beyond the buffer.
    const uint32_t n = std::min(length, kUsbChunkSize);
    if (rawTrace) traceRaw(*rawTrace, '<', std::span(buffer.data(), n));
    for (uint32_t i = 0; i < n; ++i) feedByte(rx, buffer[i]);
    if (rx.frameComplete || rx.state == 0) return;
  }
}

}  // namespace markdev
