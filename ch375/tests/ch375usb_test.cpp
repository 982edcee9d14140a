// libch375usb without hardware: every path that needs no reader.
#include <gtest/gtest.h>

#include "ch375_library.h"

namespace {

TEST(Ch375Usb, NoReaderAttachedMeansNoDevice) {
  Ch375Calls lib(CH375USB_PATH);
  ASSERT_TRUE(lib.complete());
  // With no reader, index 0 reports the same (void*)-1 on every call.
  EXPECT_EQ(lib.open(0), kNoDevice);
  EXPECT_EQ(lib.open(0), kNoDevice);  // asking again changes nothing
  // Indexes far beyond any attached device, up to the largest uint32_t, report no device the same
  // way.
  EXPECT_EQ(lib.open(15), kNoDevice);
  EXPECT_EQ(lib.open(0xFFFFFFFF), kNoDevice);
}

TEST(Ch375Usb, CallsOnADeviceThatIsNotOpenFail) {
  Ch375Calls lib(CH375USB_PATH);
  ASSERT_TRUE(lib.complete());
  // Setting time-outs on index 0 succeeds without an open device, while index 0xFFFFFFFF is
  // refused.
  EXPECT_NE(lib.setTimeout(0, 9000, 9000), 0);
  EXPECT_EQ(lib.setTimeout(0xFFFFFFFF, 9000, 9000), 0);
  uint8_t buf[64] = {};
  for (uint32_t index : {0u, 16u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(index);
    // length starts nonzero so the test sees a failed write reset it to 0.
    uint32_t length = 7;
    EXPECT_EQ(lib.write(index, buf, &length), 0);
    EXPECT_EQ(length, 0u);
    length = 64;
    EXPECT_EQ(lib.read(index, buf, &length), 0);
    EXPECT_EQ(length, 0u);
  }
  // Null buffer or null length also fails for an index with nothing open.
  uint32_t length = 64;
  EXPECT_EQ(lib.read(0, nullptr, &length), 0);
  EXPECT_EQ(lib.read(0, buf, nullptr), 0);
  EXPECT_EQ(lib.write(0, nullptr, &length), 0);
  EXPECT_EQ(lib.write(0, buf, nullptr), 0);
}

}  // namespace
