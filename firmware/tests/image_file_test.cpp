/*
 * Tests reading and writing image files in a fresh folder per test. The folder is named from the
 * process id and the test name, and TearDown removes it. The cases cover the byte bound on both
 * sides, empty, missing and non-file paths, whole replacement of an old file, and refusal to
 * replace anything but a regular file. Counting the folder's entries shows that no temporary file
 * stays behind.
 */
#include "image_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace firmware {
namespace {

namespace fs = std::filesystem;

class ImageFiles : public testing::Test {
protected:
    void SetUp() override
    {
        // The test name in the folder keeps one test's files apart from another's within the same
        // process.
        Folder = fs::temp_directory_path() / ("firmware_test_" + std::to_string(::getpid()) + "_" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(Folder);
    }
    void TearDown() override { fs::remove_all(Folder); }

    std::string Make(const char* name, std::size_t size)
    {
        const fs::path path = Folder / name;
        std::ofstream out(path, std::ios::binary);
        // Byte i is i * 7 truncated to 8 bits, so the content depends on position.
        for (std::size_t i = 0; i < size; ++i)
            out.put(static_cast<char>(i * 7));
        return path.string();
    }
    fs::path Folder;
};

TEST_F(ImageFiles, CheckedWholeBeforeUse)
{
    struct Case {
        std::string Path;
        ImageFileStatus Status;
        std::size_t Size;
    };
    // Exactly kMaxImageBytes is accepted and one byte more is refused. A missing file and the
    // folder itself both read as Unreadable, since ReadImageFile does not separate Missing, and
    // every refused file carries no bytes.
    const Case cases[] = {
        {Make("one.bin", 1), ImageFileStatus::Ok, 1},
        {Make("full.bin", kMaxImageBytes), ImageFileStatus::Ok, kMaxImageBytes},
        {Make("empty.bin", 0), ImageFileStatus::Empty, 0},
        {Make("big.bin", 300000), ImageFileStatus::TooLarge, 0},
        {Make("justover.bin", kMaxImageBytes + 1), ImageFileStatus::TooLarge, 0},
        {(Folder / "missing.bin").string(), ImageFileStatus::Unreadable, 0},
        {Folder.string(), ImageFileStatus::Unreadable, 0},
    };
    for (const Case& c : cases) {
        const ImageFile file = ReadImageFile(c.Path);
        EXPECT_EQ(file.Status, c.Status) << c.Path;
        EXPECT_EQ(file.Image.size(), c.Size) << c.Path;
    }
    const ImageFile file = ReadImageFile((Folder / "full.bin").string());
    // Make wrote 3 * 7 = 21 at index 3, showing the bytes come back in order, not just in the
    // right count.
    EXPECT_EQ(file.Image[3], static_cast<std::uint8_t>(21));
}

TEST_F(ImageFiles, WrittenWholeOverAnOldFile)
{
    const std::string path = Make("backup.bin", 1000);
    const Bytes bytes{1, 0, 2, 0, 3};
    std::string error;
    ASSERT_TRUE(WriteFileWhole(path, bytes, error)) << error;
    EXPECT_EQ(ReadImageFile(path).Image, bytes);
    std::size_t entries = 0;
    // The temporary file must have been renamed onto path, which leaves one entry.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Folder))
        ++entries;
    EXPECT_EQ(entries, 1u) << "a temporary file was left behind";
}

TEST_F(ImageFiles, FailedWriteCreatesNothing)
{
    // The parent folder does not exist, so mkstemp fails and nothing is created.
    const fs::path path = Folder / "no-such-folder" / "backup.bin";
    std::string error;
    EXPECT_FALSE(WriteFileWhole(path.string(), Bytes{1, 2, 3}, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(path));

    // A folder in the way: no temporary file stays.
    const fs::path taken = Folder / "taken.bin";
    // WriteFileWhole refuses the folder before creating any temporary file, so the folder stays
    // the only entry.
    fs::create_directory(taken);
    EXPECT_FALSE(WriteFileWhole(taken.string(), Bytes{1, 2, 3}, error));
    EXPECT_TRUE(fs::is_directory(taken));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Folder))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST_F(ImageFiles, OnlyAFileIsReplaced)
{
    const fs::path pipe = Folder / "pipe.bin";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const fs::path device = Folder / "device.bin";
    // stat follows this link to /dev/null, a character device, so the link itself must be left in
    // place.
    fs::create_symlink("/dev/null", device);
    const fs::path folder = Folder / "folder.bin";
    fs::create_directory(folder);
    for (const fs::path& path : {pipe, device, folder}) {
        std::string error;
        EXPECT_FALSE(WriteFileWhole(path.string(), Bytes{1, 2, 3}, error)) << path;
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    }
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_TRUE(fs::is_symlink(device));
    EXPECT_TRUE(fs::is_directory(folder));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Folder))
        ++entries;
    // The three entries are the pipe, the link and the folder, with nothing beside them.
    EXPECT_EQ(entries, 3u) << "a temporary file was left behind";
}

}  // namespace
}  // namespace firmware
