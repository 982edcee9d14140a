/*
 * Checks the pure transfer rules. Chunk commands must split an image into 58-byte "WC 1" chunks
 * closed by a "WC 2" chunk, and their data must reassemble the image. The tests also cover which
 * chunk replies let a write go on, how progress is rounded and capped, and how BackupCollector
 * gathers blocks and refuses malformed or oversized ones.
 */
#include "transfer_rules.h"

#include <gtest/gtest.h>

#include <numeric>

namespace firmware {
namespace {

// Fills size bytes with 1, 2, 3 and so on, wrapping through 0 after 255, so a dropped or shifted
// byte changes the comparison.
Bytes Counting(std::size_t size)
{
    Bytes image(size);
    std::iota(image.begin(), image.end(), std::uint8_t{1});
    return image;
}

// One image size, the count ChunkCount must give for it, and the image bytes left for the final
// chunk (size % 58).
struct ChunkCase {
    std::size_t Size;
    std::size_t Chunks;
    std::size_t FinalImageBytes;
};

class ChunkCommands : public testing::TestWithParam<ChunkCase> {};

TEST_P(ChunkCommands, CarryTheWholeImageAndEndWithAFinalChunk)
{
    const ChunkCase c = GetParam();
    const Bytes image = Counting(c.Size);
    ASSERT_EQ(ChunkCount(c.Size), c.Chunks);
    Bytes carried;
    for (std::size_t i = 0; i < c.Chunks; ++i) {
        const std::string text = ChunkCommand(image, i * kChunkBytes);
        const bool last = i + 1 == c.Chunks;
        ASSERT_GE(text.size(), 6u);
        EXPECT_EQ(text.substr(0, 4), last ? "WC 2" : "WC 1") << i;
        const std::size_t data = last ? c.FinalImageBytes : kChunkBytes;
        // A full chunk's length byte is 58, and the final one's is its data count plus one, so an
        // empty final chunk carries 1.
        EXPECT_EQ(static_cast<std::uint8_t>(text[4]), last ? data + 1 : 58) << i;
        // Four status characters, the length byte, the data and the closing '/'.
        ASSERT_EQ(text.size(), 5 + data + 1) << i;
        EXPECT_EQ(text.back(), '/');
        // Strips the five header bytes and the trailing '/', so the concatenated data must equal
        // the image exactly.
        carried.insert(carried.end(), text.begin() + 5, text.end() - 1);
    }
    EXPECT_EQ(carried, image);
}

// Sizes around the 58-byte edge: 58 gives a full chunk and an empty final one, and 262144 = 4519 ×
// 58 + 42 gives 4520 chunks.
INSTANTIATE_TEST_SUITE_P(Sizes, ChunkCommands,
                         testing::Values(ChunkCase{57, 1, 57}, ChunkCase{58, 2, 0}, ChunkCase{59, 2, 1},
                                         ChunkCase{116, 3, 0}, ChunkCase{262144, 4520, 42}));

TEST(ChunkCommands, KeepZeroBytesOfTheImage)
{
    const Bytes zeros(3, 0);
    // Zero bytes must be carried as data and not end the text: 3 bytes give length byte 4, three
    // NULs and '/'.
    EXPECT_EQ(ChunkCommand(zeros, 0), std::string("WC 2\x04\0\0\0/", 9));
}

TEST(ChunkReplies, OnlyTheFittingAnswerGoesOn)
{
    struct Case {
        const char* Reply;
        bool Final;
        ChunkVerdict Verdict;
    };
    // Only GO to a non-final chunk and OK to the final one pass, NO is LinkLost either way, and
    // short or empty replies are Refused.
    const Case cases[] = {
        {"GO", false, ChunkVerdict::Continue}, {"OK", true, ChunkVerdict::Done},
        {"NO", false, ChunkVerdict::LinkLost}, {"NO", true, ChunkVerdict::LinkLost},
        {"GO", true, ChunkVerdict::Refused},   {"OK", false, ChunkVerdict::Refused},
        {"08", false, ChunkVerdict::Refused},  {"08", true, ChunkVerdict::Refused},
        {"", true, ChunkVerdict::Refused},     {"O", true, ChunkVerdict::Refused},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JudgeChunkReply(c.Reply, c.Final), c.Verdict) << c.Reply << " final " << c.Final;
}

TEST(Progress, WholePerCentNeverAboveAHundred)
{
    EXPECT_EQ(ProgressPercent(0, 116), 0);
    EXPECT_EQ(ProgressPercent(58, 116), 50);
    EXPECT_EQ(ProgressPercent(115, 116), 99);
    EXPECT_EQ(ProgressPercent(116, 116), 100);
    // 262144 of 65536 would be 400 per cent and is capped at 100.
    EXPECT_EQ(ProgressPercent(262144, 65536), 100);
    EXPECT_EQ(ProgressPercent(5, 0), 0);
}

// A block reply: two status characters followed by the block length as one raw byte.
std::string BlockReply(const char* status, std::uint8_t n)
{
    return std::string(status) + static_cast<char>(n);
}

TEST(Backup, ThreeFullBlocksAndAShortOneMake190Bytes)
{
    const Bytes source = Counting(190);
    BackupCollector collector;
    // The window past each block holds 0xEE, which must never reach the collected image.
    Bytes window(kBlockWindow, 0xEE);
    for (int block = 0; block < 3; ++block) {
        std::copy_n(source.begin() + block * 58, 58, window.begin());
        EXPECT_EQ(collector.Take(BlockReply("GO", 58), window), BlockVerdict::More);
    }
    std::copy_n(source.begin() + 174, 16, window.begin());
    // 3 × 58 + 16 = 190 bytes, with the last block announced by OK.
    EXPECT_EQ(collector.Take(BlockReply("OK", 16), window), BlockVerdict::Done);
    EXPECT_EQ(collector.Image(), source);
}

TEST(Backup, EndingsWithoutAnImage)
{
    const Bytes window(kBlockWindow, 1);
    struct Case {
        std::string Reply;
        std::size_t Window;
        BlockVerdict Verdict;
    };
    const Case cases[] = {
        {"NO", kBlockWindow, BlockVerdict::LinkLost},
        {"08", kBlockWindow, BlockVerdict::Stopped},
        {"", kBlockWindow, BlockVerdict::Stopped},
        {"GO", kBlockWindow, BlockVerdict::BadBlock},               // no length byte
        {BlockReply("GO", 105), kBlockWindow, BlockVerdict::BadBlock},  // beyond the window
        {BlockReply("OK", 58), 20, BlockVerdict::BadBlock},         // window shorter than the block
    };
    for (const Case& c : cases) {
        BackupCollector collector;
        // first(c.Window) trims the window, so the last case offers only 20 bytes for a 58-byte
        // block.
        EXPECT_EQ(collector.Take(c.Reply, std::span(window).first(c.Window)), c.Verdict) << c.Reply;
        EXPECT_TRUE(collector.Image().empty());
    }
}

TEST(Backup, StopsBeforeTheImagePasses262144Bytes)
{
    BackupCollector collector;
    const Bytes window(kBlockWindow, 7);
    std::size_t blocks = 0;
    BlockVerdict verdict = BlockVerdict::More;
    // 262144 / 58 allows 4519 blocks, so the loop ends long before 10000 unless More kept coming.
    while (verdict == BlockVerdict::More && blocks < 10000) {
        verdict = collector.Take(BlockReply("GO", 58), window);
        ++blocks;
    }
    EXPECT_EQ(verdict, BlockVerdict::BadBlock);
    // 4519 blocks fit (262102 bytes), and the 4520th would reach 262160, so it is refused without
    // storing anything.
    EXPECT_EQ(collector.Image().size(), kMaxImageBytes / 58 * 58);
    // The last bytes up to the limit still fit.
    EXPECT_EQ(collector.Take(BlockReply("OK", kMaxImageBytes % 58), window), BlockVerdict::Done);
    // The remaining 42 bytes bring the image exactly to the limit, which is still allowed.
    EXPECT_EQ(collector.Image().size(), kMaxImageBytes);
}

}  // namespace
}  // namespace firmware
