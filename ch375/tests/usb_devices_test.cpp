// The device table of libch375usb over a scripted USB stand-in: numbering,
// handle reuse, unplug and replug, permission messages, transfers.
#include <gtest/gtest.h>
#include <libusb.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "device_slots.h"

namespace {

using ch375::AttachedDevice;
using ch375::DeviceHandle;
using ch375::DeviceId;
using Bytes = std::vector<uint8_t>;

// Small integers cast to device ids are enough to tell devices apart in the fake backend.
DeviceId deviceId(uintptr_t n) { return reinterpret_cast<DeviceId>(n); }

// Replaces the USB backend under UsbDevices. It lists the attached devices, hands out handles,
// answers each bulk transfer from a script, and records what was asked.
class FakeUsb : public ch375::UsbBackend {
 public:
  struct Transfer {
    uint8_t endpoint;
    int length;
    unsigned int timeoutMs;
    Bytes data;  // what the host wrote
  };
  struct Answer {
    int rc;
    Bytes data;  // what a read delivers
  };

  // When false, start() fails; the tests then expect no enumeration at all.
  bool usable = true;
  std::vector<AttachedDevice> attached;
  std::map<DeviceId, int> openResult;   // libusb code of open per device (default success)
  int claimResult = LIBUSB_SUCCESS;
  int opens = 0, closes = 0, enumerations = 0;
  std::vector<Transfer> transfers;
  std::deque<Answer> answers;           // one per transfer; empty: success, nothing moved

  bool start() override { return usable; }
  std::vector<AttachedDevice> devices() override {
    ++enumerations;
    return attached;
  }
  int open(DeviceId device, DeviceHandle& handle) override {
    ++opens;
    handle = nullptr;
    // A device without an entry in openResult opens successfully.
    const int rc = openResult.count(device) ? openResult[device] : LIBUSB_SUCCESS;
    if (rc != LIBUSB_SUCCESS) return rc;
    // opens grows with every call, so each handle is distinct and a reused handle can be told from
    // a new one.
    handle = reinterpret_cast<DeviceHandle>(uintptr_t{0x1000} + static_cast<uintptr_t>(opens));
    handleDevice_[handle] = device;
    return rc;
  }
  int claim(DeviceHandle) override { return claimResult; }
  void close(DeviceHandle handle) override {
    ++closes;
    handleDevice_.erase(handle);
  }
  // map::at throws for a closed or unknown handle, so asking about a stale handle fails the test
  // loudly.
  DeviceId deviceOf(DeviceHandle handle) override { return handleDevice_.at(handle); }
  int bulkTransfer(DeviceHandle, uint8_t endpoint, uint8_t* data, int length, int* transferred,
                   unsigned int timeoutMs) override {
    Transfer t{endpoint, length, timeoutMs, {}};
    // Bit 0x80 of the endpoint marks an IN transfer in USB, so only OUT transfers carry host bytes
    // to record.
    if (!(endpoint & 0x80)) t.data.assign(data, data + length);
    transfers.push_back(t);
    // With no scripted answer, the transfer succeeds having moved nothing.
    Answer a = answers.empty() ? Answer{LIBUSB_SUCCESS, {}} : answers.front();
    if (!answers.empty()) answers.pop_front();
    if (endpoint & 0x80) {
      // An IN transfer delivers min(length, scripted bytes) even with an error code. For example,
      // a time-out after 5 bytes delivers those 5.
      const int n = std::min(length, static_cast<int>(a.data.size()));
      std::copy_n(a.data.begin(), n, data);
      *transferred = n;
    } else {
      *transferred = a.rc == LIBUSB_SUCCESS ? length : 0;
    }
    return a.rc;
  }
  void clearHalt(DeviceHandle, uint8_t endpoint) override { cleared.push_back(endpoint); }
  std::vector<uint8_t> cleared;  // endpoints whose halt was cleared

  // Handles opened and not yet closed; 0 shows that UsbDevices closed what it opened.
  size_t openHandles() const { return handleDevice_.size(); }

 private:
  std::map<DeviceHandle, DeviceId> handleDevice_;
};

// Product 0x5537 on bus 1. The tests count both 0x1a86 and 0x4348 with that product as readers.
AttachedDevice reader(uintptr_t id, uint16_t vendor = 0x1a86, uint8_t address = 5) {
  return {deviceId(id), vendor, 0x5537, 1, address};
}
// Always on bus 1, address 9.
AttachedDevice other(uintptr_t id, uint16_t vendor, uint16_t product) { return {deviceId(id), vendor, product, 1, 9}; }

class UsbDevicesTest : public ::testing::Test {
 protected:
  FakeUsb usb;
  std::vector<std::string> messages;
  // Messages passed to the callback are collected for the permission and claim tests.
  ch375::UsbDevices devices{usb, [this](const std::string& m) { messages.push_back(m); }};
};

TEST_F(UsbDevicesTest, ReadersAreNumberedInEnumerationOrderAmongOtherDevices) {
  // Devices 3 and 4 share a reader vendor but not its product, so only 2 and 5 count. Both sit at
  // bus 1, address 5, so their listed order decides.
  usb.attached = {other(1, 0x1d6b, 0x0002), reader(2, 0x4348), other(3, 0x1a86, 0x7523), other(4, 0x1a86, 0x5538),
                  reader(5, 0x1a86)};
  const DeviceHandle first = devices.open(0);
  const DeviceHandle second = devices.open(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(usb.deviceOf(first), deviceId(2));
  EXPECT_EQ(usb.deviceOf(second), deviceId(5));
  EXPECT_EQ(devices.open(2), nullptr);
  // Index 2 is past the two readers, and kMaxDevices is out of range.
  EXPECT_EQ(devices.open(ch375::kMaxDevices), nullptr);
}

TEST_F(UsbDevicesTest, ReadersAreNumberedByBusAndAddressWhateverOrderTheyAreListedIn) {
  // libusb on Linux lists the device found last first.
  usb.attached = {reader(3, 0x1a86, 9), other(4, 0x1d6b, 0x0002), reader(2, 0x4348, 4),
                  {deviceId(5), 0x4348, 0x5537, 2, 1}};
  // Sorted by bus, then address: device 2 at (1,4), 3 at (1,9), 5 at (2,1). Bus outranks address,
  // so 5 comes last despite its lowest address.
  EXPECT_EQ(usb.deviceOf(devices.open(0)), deviceId(2));
  EXPECT_EQ(usb.deviceOf(devices.open(1)), deviceId(3));
  EXPECT_EQ(usb.deviceOf(devices.open(2)), deviceId(5));
}

TEST_F(UsbDevicesTest, HandleIsReusedWhileTheDeviceStays) {
  usb.attached = {reader(2)};
  const DeviceHandle h = devices.open(0);
  EXPECT_EQ(devices.open(0), h);
  EXPECT_EQ(devices.open(0), h);
  EXPECT_EQ(usb.opens, 1);
  // Three opens mean three enumerations but only one backend open. Each open looks again for an
  // unplug, then reuses the handle.
  EXPECT_EQ(usb.enumerations, 3);  // every open looks again
}

TEST_F(UsbDevicesTest, UnplugSeenAtOpenAndReplugFoundAgain) {
  usb.attached = {reader(2)};
  ASSERT_NE(devices.open(0), nullptr);
  usb.attached.clear();
  EXPECT_EQ(devices.open(0), nullptr);
  EXPECT_EQ(usb.openHandles(), 0u);  // the stale handle was closed
  uint8_t buf[64];
  uint32_t length = 7;
  // After the unplug, index 0 has no handle, so a write fails.
  EXPECT_FALSE(devices.write(0, buf, &length));

  usb.attached = {reader(7)};  // plugged in again: a new device
  const DeviceHandle h = devices.open(0);
  ASSERT_NE(h, nullptr);
  // The replugged device has a new id, 7, and takes index 0.
  EXPECT_EQ(usb.deviceOf(h), deviceId(7));
}

TEST_F(UsbDevicesTest, NoDeviceDuringATransferClosesTheHandle) {
  for (bool reading : {false, true}) {
    SCOPED_TRACE(reading ? "read" : "write");
    usb.attached = {reader(2)};
    ASSERT_NE(devices.open(0), nullptr);
    // The first transfer answers LIBUSB_ERROR_NO_DEVICE.
    usb.answers = {{LIBUSB_ERROR_NO_DEVICE, {}}};
    uint8_t buf[64] = {};
    uint32_t length = reading ? 64 : 7;
    EXPECT_FALSE(reading ? devices.read(0, buf, &length) : devices.write(0, buf, &length));
    // Nothing counts as moved, and the handle is closed at once rather than at the next open.
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(usb.openHandles(), 0u);
    // The same device still listed (it came back at once) is opened afresh.
    const int opensBefore = usb.opens;
    EXPECT_NE(devices.open(0), nullptr);
    EXPECT_EQ(usb.opens, opensBefore + 1);
  }
}

TEST_F(UsbDevicesTest, MissingPermissionIsExplainedOncePerDevice) {
  usb.attached = {reader(2, 0x1a86, 5), reader(3, 0x4348, 6)};
  usb.openResult[deviceId(2)] = LIBUSB_ERROR_ACCESS;
  usb.openResult[deviceId(3)] = LIBUSB_ERROR_ACCESS;
  // Three rounds of opens on two denied devices must yield one message per device, two in all.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(devices.open(0), nullptr);
    EXPECT_EQ(devices.open(1), nullptr);
  }
  ASSERT_EQ(messages.size(), 2u);
  // The message names the device by bus and address in three-digit form and points to the rules
  // file.
  EXPECT_NE(messages[0].find("bus 001 device 005"), std::string::npos) << messages[0];
  EXPECT_NE(messages[0].find("60-omr-reader.rules"), std::string::npos) << messages[0];
  EXPECT_NE(messages[1].find("device 006"), std::string::npos) << messages[1];
}

TEST_F(UsbDevicesTest, InterfaceThatCannotBeClaimedIsNoDeviceAndSaysWhyOnce) {
  usb.attached = {reader(2)};
  usb.claimResult = LIBUSB_ERROR_BUSY;
  // A failed claim closes the handle again, so nothing stays open. Repeating the open adds no
  // second message.
  EXPECT_EQ(devices.open(0), nullptr);
  EXPECT_EQ(devices.open(0), nullptr);
  EXPECT_EQ(usb.openHandles(), 0u);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("in use by another program"), std::string::npos) << messages[0];
}

TEST_F(UsbDevicesTest, LongWritesGoOutInTransfersOf64Bytes) {
  usb.attached = {reader(2)};
  ASSERT_NE(devices.open(0), nullptr);
  Bytes data(150);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  uint32_t length = 150;
  EXPECT_TRUE(devices.write(0, data.data(), &length));
  EXPECT_EQ(length, 150u);
  // 150 = 64 + 64 + 22, so the write goes out as three transfers.
  ASSERT_EQ(usb.transfers.size(), 3u);
  EXPECT_EQ(usb.transfers[0].data, Bytes(data.begin(), data.begin() + 64));
  EXPECT_EQ(usb.transfers[2].data, Bytes(data.begin() + 128, data.end()));

  // The second transfer times out, so *length reports only the first 64 bytes.
  usb.answers = {{LIBUSB_SUCCESS, {}}, {LIBUSB_ERROR_TIMEOUT, {}}};
  length = 150;
  EXPECT_FALSE(devices.write(0, data.data(), &length));
  EXPECT_EQ(length, 64u);  // what went out before the failure
}

TEST_F(UsbDevicesTest, NoUsbAtAllMeansNoDevice) {
  usb.usable = false;
  usb.attached = {reader(2)};
  EXPECT_EQ(devices.open(0), nullptr);
  // A backend that cannot start stops open before any enumeration.
  EXPECT_EQ(usb.enumerations, 0);
}

TEST_F(UsbDevicesTest, TransfersUseTheBulkEndpointsAndTheTimeoutsOfTheirNumber) {
  usb.attached = {reader(2), reader(3)};
  ASSERT_NE(devices.open(0), nullptr);
  ASSERT_NE(devices.open(1), nullptr);
  // Time-outs are kept per index, so the two readers get different limits.
  EXPECT_TRUE(devices.setTimeouts(0, 111, 222));
  EXPECT_TRUE(devices.setTimeouts(1, 333, 444));

  Bytes frame{0x1B, 0x01, 0x01, 0x43, 0x01, 0x55, 0x0C};
  uint32_t length = static_cast<uint32_t>(frame.size());
  EXPECT_TRUE(devices.write(0, frame.data(), &length));
  EXPECT_EQ(length, 7u);
  ASSERT_EQ(usb.transfers.size(), 1u);
  // The write uses OUT endpoint 0x02 with index 0's write limit. The read below uses IN endpoint
  // 0x82 with index 1's read limit.
  EXPECT_EQ(usb.transfers[0].endpoint, 0x02);
  EXPECT_EQ(usb.transfers[0].timeoutMs, 111u);
  EXPECT_EQ(usb.transfers[0].data, frame);

  usb.answers = {{LIBUSB_SUCCESS, Bytes(64, 0xAB)}};
  uint8_t buf[64] = {};
  length = 64;
  EXPECT_TRUE(devices.read(1, buf, &length));
  EXPECT_EQ(length, 64u);
  EXPECT_EQ(usb.transfers[1].endpoint, 0x82);
  EXPECT_EQ(usb.transfers[1].length, 64);
  EXPECT_EQ(usb.transfers[1].timeoutMs, 444u);
}

TEST_F(UsbDevicesTest, ReadsDeliverAtMostTheCallersRoom) {
  usb.attached = {reader(2)};
  ASSERT_NE(devices.open(0), nullptr);
  struct Case {
    const char* name;
    FakeUsb::Answer answer;
    uint32_t room;
    bool ok;
    uint32_t delivered;
  };
  // Each case scripts one answer and gives the caller's room, the expected result and the bytes
  // delivered. A time-out that still moved bytes counts as success; an overflow does not.
  const std::vector<Case> cases = {
      {"full packet into a small buffer", {LIBUSB_SUCCESS, Bytes(64, 1)}, 10, true, 10},
      {"short packet", {LIBUSB_SUCCESS, Bytes(7, 2)}, 64, true, 7},
      {"room beyond one packet", {LIBUSB_SUCCESS, Bytes(64, 3)}, 1000, true, 64},
      {"time-out after part of a packet", {LIBUSB_ERROR_TIMEOUT, Bytes(5, 4)}, 64, true, 5},
      {"time-out with nothing", {LIBUSB_ERROR_TIMEOUT, {}}, 64, false, 0},
      {"device sent too much", {LIBUSB_ERROR_OVERFLOW, {}}, 64, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    usb.answers = {c.answer};
    // Eight extra 0xEE guard bytes let the loop below check that nothing beyond the delivered
    // count was written.
    std::vector<uint8_t> buf(c.room + 8, 0xEE);
    uint32_t length = c.room;
    EXPECT_EQ(devices.read(0, buf.data(), &length), c.ok);
    EXPECT_EQ(length, c.delivered);
    for (uint32_t i = c.delivered; i < buf.size(); ++i) ASSERT_EQ(buf[i], 0xEE) << i;
  }
}

TEST_F(UsbDevicesTest, HaltedEndpointIsClearedAndTheTransferTriedOnceMore) {
  usb.attached = {reader(2)};
  ASSERT_NE(devices.open(0), nullptr);
  uint8_t buf[64] = {};
  uint32_t length = 64;
  // A halted endpoint is cleared and the same transfer is tried once more, which then succeeds.
  usb.answers = {{LIBUSB_ERROR_PIPE, {}}, {LIBUSB_SUCCESS, Bytes(7, 1)}};
  EXPECT_TRUE(devices.read(0, buf, &length));
  EXPECT_EQ(length, 7u);
  usb.answers = {{LIBUSB_ERROR_PIPE, {}}, {LIBUSB_SUCCESS, {}}};
  length = 7;
  EXPECT_TRUE(devices.write(0, buf, &length));
  EXPECT_EQ(length, 7u);
  // The read's IN endpoint is cleared first, then the write's OUT endpoint.
  EXPECT_EQ(usb.cleared, (std::vector<uint8_t>{0x82, 0x02}));

  // Halted again at once: the read fails; the halt is cleared for the next one.
  usb.answers = {{LIBUSB_ERROR_PIPE, {}}, {LIBUSB_ERROR_PIPE, {}}};
  length = 64;
  EXPECT_FALSE(devices.read(0, buf, &length));
  EXPECT_EQ(length, 0u);
  // The second halt is cleared as well, so the count grows by two: one clear after each halt.
  EXPECT_EQ(usb.cleared.size(), 4u);
}

TEST_F(UsbDevicesTest, ZeroLengthPacketsAreNoAnswer) {
  usb.attached = {reader(2)};
  ASSERT_NE(devices.open(0), nullptr);
  uint8_t buf[64] = {};
  uint32_t length = 64;
  // Two empty packets are skipped and the third delivers, so three transfers were made.
  usb.answers = {{LIBUSB_SUCCESS, {}}, {LIBUSB_SUCCESS, {}}, {LIBUSB_SUCCESS, Bytes(7, 1)}};
  EXPECT_TRUE(devices.read(0, buf, &length));
  EXPECT_EQ(length, 7u);
  EXPECT_EQ(usb.transfers.size(), 3u);

  // A device that sends nothing else: the read gives up after a bounded number.
  usb.transfers.clear();
  length = 64;
  // Every transfer now succeeds empty. The read stops after kMaxEmptyPackets + 1 transfers and
  // reports success with 0 bytes.
  EXPECT_TRUE(devices.read(0, buf, &length));
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(usb.transfers.size(), static_cast<size_t>(ch375::kMaxEmptyPackets) + 1);
}

}  // namespace
