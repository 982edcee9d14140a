#include "usb_record.h"

#include <cstdio>

namespace usbk {
namespace {

constexpr const char* kController = "/devices/pci0000:00/0000:00:14.0";
constexpr int kUsbDeviceMajor = 189;

std::string hex(const std::vector<uint8_t>& bytes) {
  std::string text;
  char pair[3];
  for (uint8_t b : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    text += pair;
  }
  return text;
}

std::string format(const char* pattern, unsigned a, unsigned b = 0) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, a, b);
  return text;
}

}  // namespace

std::vector<uint8_t> readerDescriptors(UsbIds ids) {
  const auto lo = [](uint16_t v) { return static_cast<uint8_t>(v & 0xFF); };
  const auto hi = [](uint16_t v) { return static_cast<uint8_t>(v >> 8); };
  return {
      // device: USB 1.1, vendor class, control packet 8, one configuration
      18, 1, 0x10, 0x01, 0xFF, 0x00, 0x00, 8, lo(ids.vendor), hi(ids.vendor), lo(ids.product), hi(ids.product),
      0x00, 0x01, 0, 0, 0, 1,
      // configuration 1: 39 bytes in all, one interface, bus powered, 100 mA
      9, 2, 39, 0, 1, 1, 0, 0x80, 50,
      // interface 0: three endpoints, vendor class
      9, 4, 0, 0, 3, 0xFF, 0x80, 0x37, 0,
      // bulk IN 0x82, bulk OUT 0x02 (64 bytes), interrupt IN 0x81 (8 bytes, every 1 ms)
      7, 5, 0x82, 0x02, 64, 0, 0,
      7, 5, 0x02, 0x02, 64, 0, 0,
      7, 5, 0x81, 0x03, 8, 0, 1,
  };
}

std::string deviceNode(const UsbPlace& place) { return format("/dev/bus/usb/%03u/%03u", place.bus, place.address); }

std::string sysfsPath(const UsbPlace& place) {
  return std::string("/sys") + kController + format("/usb%u/%u-", place.bus, place.bus) + std::to_string(place.port);
}

std::string deviceRecord(UsbIds ids, const UsbPlace& place) {
  const std::string node = deviceNode(place);
  std::string r;
  r += "P: " + sysfsPath(place).substr(4) + "\n";
  r += "E: DEVNAME=" + node + "\n";
  r += "E: DEVTYPE=usb_device\n";
  r += "E: DRIVER=usb\n";
  r += format("E: PRODUCT=%x/%x/100\n", ids.vendor, ids.product);
  r += "E: SUBSYSTEM=usb\n";
  r += format("E: BUSNUM=%03u\n", place.bus);
  r += format("E: DEVNUM=%03u\n", place.address);
  // sysfs values end in a newline, as the kernel writes them
  r += format("A: busnum=%u\\n\n", place.bus);
  r += format("A: devnum=%u\\n\n", place.address);
  r += format("A: idVendor=%04x\\n\n", ids.vendor);
  r += format("A: idProduct=%04x\\n\n", ids.product);
  r += "A: speed=12\\n\n";
  r += "A: bConfigurationValue=1\\n\n";
  r += "A: bNumConfigurations=1\\n\n";
  r += format("A: dev=%u:%u\\n\n", kUsbDeviceMajor, (place.bus - 1u) * 128u + place.address - 1u);
  r += "H: descriptors=" + hex(readerDescriptors(ids)) + "\n";
  return r;
}

}  // namespace usbk
