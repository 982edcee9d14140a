// The link over USB: every frame is one write, every wait one read of up to
// 64 bytes whose bytes go to the receiver in order (and further reads while
// the read ended inside a frame).
#pragma once

#include "transport/transport.h"
#include "transport/usb/ch375_functions.h"

namespace markdev {

inline constexpr uint32_t kUsbDeviceIndex = 0;
inline constexpr uint32_t kUsbTimeoutMs = 9000;  // write and read
inline constexpr uint32_t kUsbChunkSize = 64;

class UsbTransport : public Transport {
 public:
  // functions must hold all four entry points and outlive the transport.
  explicit UsbTransport(const Ch375Functions& functions) : fn_(functions) {}

  void sendFrame(std::span<const uint8_t> frame) override;
  void waitFrame(Receiver& rx, bool shortWait) override;
  bool carriesBlockRequests() const override { return true; }

 private:
  const Ch375Functions& fn_;
};

// Opens device 0 and sets its time-outs. False when there is no device.
bool openUsbDevice(const Ch375Functions& functions);

}  // namespace markdev
