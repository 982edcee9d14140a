// The description of one emulated USB device as the test bed reads it: its
// sysfs attributes, udev properties and descriptors, in the record format of
// umockdev (P:, E:, A:, H: lines).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace usbk {

struct UsbPlace {
  uint8_t bus = 1;
  uint8_t port = 1;     // on the root hub: the sysfs name is "<bus>-<port>"
  uint8_t address = 2;  // the device number, /dev/bus/usb/BBB/DDD
};

struct UsbIds {
  uint16_t vendor = 0;
  uint16_t product = 0;
};

// Device and configuration descriptors of a full-speed device with one
// vendor-specific interface: bulk OUT 0x02, bulk IN 0x82 (64 bytes each) and
// interrupt IN 0x81, as the reader's USB chip presents them.
std::vector<uint8_t> readerDescriptors(UsbIds ids);

// "/dev/bus/usb/BBB/DDD"
std::string deviceNode(const UsbPlace& place);
// "/sys/devices/.../usbB/B-P"
std::string sysfsPath(const UsbPlace& place);

std::string deviceRecord(UsbIds ids, const UsbPlace& place);

}  // namespace usbk
