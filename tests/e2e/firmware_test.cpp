// Firmware backup and write over USB, end to end.
#include <gtest/gtest.h>

#include "e2e_paths.h"
#include "firmware_transfer.h"
#include "test_images.h"
#include "virtual_reader.h"

namespace e2e {
namespace {

TEST(Firmware, BackupReturnsTheReadersImage) {
  TempDir dir;
  const Bytes image = testImage(10000, 11);  // 172 full blocks and a short one
  writeFile(dir.file("fw.bin"), image);
  VirtualReader reader(buildPaths(), {"--firmware", dir.file("fw.bin")});
  ASSERT_TRUE(reader.ready()) << reader.stderrText();
  MarkdevSession session;
  ASSERT_TRUE(session.start(buildPaths().markdevLibrary, reader.environment(Route::Usb), reader.file("markdev.err")));

  for (int round = 0; round < 2; ++round) {  // "RC 1/" starts again from the first block
    SCOPED_TRACE(round);
    const BackupResult backup = backupFirmware(session);
    ASSERT_TRUE(backup.ok) << backup.failure;
    EXPECT_EQ(backup.image, image);
  }
  EXPECT_TRUE(reader.violations().empty()) << testing::PrintToString(reader.violations());
}

TEST(Firmware, WrittenImageComesBackIdentical) {
  // 580 bytes: the final chunk carries no image byte; 4999: a short final chunk.
  for (size_t size : {size_t{580}, size_t{4999}}) {
    SCOPED_TRACE(size);
    VirtualReader reader(buildPaths(), {});
    ASSERT_TRUE(reader.ready()) << reader.stderrText();
    MarkdevSession session;
    ASSERT_TRUE(session.start(buildPaths().markdevLibrary, reader.environment(Route::Usb), reader.file("markdev.err")));
    const Bytes image = testImage(size, static_cast<uint32_t>(size));
    EXPECT_EQ(writeFirmware(session, image), "OK");
    const BackupResult backup = backupFirmware(session);
    ASSERT_TRUE(backup.ok) << backup.failure;
    EXPECT_EQ(backup.image, image);
    EXPECT_TRUE(reader.violations().empty()) << testing::PrintToString(reader.violations());
  }
}

}  // namespace
}  // namespace e2e
