// The transfer loops against a scripted reader port: which command follows
// which reply, and how each ending is reported.
#include "transfer.h"

#include <gtest/gtest.h>

#include <deque>

namespace firmware {
namespace {

// A reader port that answers Command from a queue and records every text sent, wait and progress
// figure; ReadBack returns the front of a fixed 0x5A window.
class ScriptedPort : public ReaderPort {
public:
    std::deque<std::string> Replies;  // answers to Command, in order
    Bytes Window = Bytes(kBlockWindow, 0x5A);
    std::vector<std::string> Sent;
    std::vector<int> Waits;
    std::vector<int> Percents;

    std::string Command(std::string_view text) override
    {
        Sent.emplace_back(text);
        // Once the queue runs out, every command gets "08", a status no rule accepts.
        if (Replies.empty())
            return "08";
        std::string reply = Replies.front();
        Replies.pop_front();
        return reply;
    }
    Bytes ReadBack(std::string_view text, std::size_t length) override
    {
        Sent.emplace_back(text);
        // A read-back asking for more than the window gets only the window's bytes.
        return Bytes(Window.begin(), Window.begin() + static_cast<std::ptrdiff_t>(std::min(length, Window.size())));
    }
    void Wait(int milliseconds) override { Waits.push_back(milliseconds); }
    void Progress(int percent) override { Percents.push_back(percent); }
};

using Outcome = WriteResult::Outcome;

TEST(Write, ImageOf116BytesInThreeChunks)
{
    ScriptedPort port;
    // Replies to PRO/ and WC S/, then GO to each of the two full chunks and OK to the empty final
    // one.
    port.Replies = {"OK", "OK", "GO", "GO", "OK"};
    const Bytes image(116, 0x33);
    const WriteResult result = WriteImage(port, image);
    EXPECT_EQ(result.Result, Outcome::Written);
    ASSERT_EQ(port.Sent.size(), 5u);
    EXPECT_EQ(port.Sent[0], "PRO/");
    EXPECT_EQ(port.Sent[1], "WC S/");
    EXPECT_EQ(port.Sent[2], ChunkCommand(image, 0));
    // 116 = 2 × 58, so the final chunk carries no data, only the length byte 1.
    EXPECT_EQ(port.Sent[4], std::string("WC 2\x01/"));
    // Both waits appear in order: after PRO/, and after the final chunk was accepted.
    EXPECT_EQ(port.Waits, (std::vector<int>{kProgrammingModeWaitMs, kStoreWaitMs}));
    // Progress after each chunk: 58 of 116, 116 of 116, and the whole image again for the final
    // chunk.
    EXPECT_EQ(port.Percents, (std::vector<int>{50, 100, 100}));
}

TEST(Write, EveryOtherEndingIsNoSuccess)
{
    struct Case {
        const char* Name;
        std::deque<std::string> Replies;
        Outcome Result;
        std::size_t Sent;
        std::string Reply;
    };
    // Sent counts the texts up to the stop; in the last case the queue runs dry at the second full
    // chunk, whose default "08" ends the write.
    const Case cases[] = {
        {"programming mode refused", {"00"}, Outcome::ProgrammingRefused, 1, "00"},
        {"writing not opened", {"OK", "00"}, Outcome::OpenRefused, 2, "00"},
        {"link lost", {"OK", "OK", "GO", "NO"}, Outcome::LinkLost, 4, "NO"},
        {"GO to the final chunk", {"OK", "OK", "GO", "GO", "GO"}, Outcome::NotAccepted, 5, "GO"},
        {"OK to a full chunk", {"OK", "OK", "OK"}, Outcome::NotAccepted, 3, "OK"},
        {"reader gone", {"OK", "OK", "GO"}, Outcome::NotAccepted, 4, "08"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScriptedPort port;
        port.Replies = c.Replies;
        const WriteResult result = WriteImage(port, Bytes(116, 1));
        EXPECT_EQ(result.Result, c.Result);
        EXPECT_EQ(port.Sent.size(), c.Sent);
        EXPECT_EQ(result.Reply, c.Reply);
        // The store wait belongs to a written image only.
        EXPECT_EQ(std::count(port.Waits.begin(), port.Waits.end(), kStoreWaitMs), 0);
    }
}

// A port that carries out at most two chunks of every group it is given.
class ShortGroupPort : public ScriptedPort {
public:
    // The size of each group WriteImage handed over, in order.
    std::vector<std::size_t> Groups;
    std::vector<std::string> CommandsWhileGo(const std::vector<std::string>& texts) override
    {
        Groups.push_back(texts.size());
        // Runs only the first two texts through the base loop, so WriteImage must resume at the
        // chunk after the last reply.
        return ReaderPort::CommandsWhileGo({texts.begin(), texts.begin() + std::min<std::ptrdiff_t>(2, texts.size())});
    }
};

TEST(Write, GoesOnWhereAShortGroupEnded)
{
    ShortGroupPort port;
    // 5 × 58 + 3 bytes make six chunks, the last a WC 2 carrying 3 bytes.
    const Bytes image(5 * kChunkBytes + 3, 0x44);
    port.Replies = {"OK", "OK", "GO", "GO", "GO", "GO", "GO", "OK"};
    const WriteResult result = WriteImage(port, image);
    EXPECT_EQ(result.Result, Outcome::Written);
    EXPECT_EQ(result.ChunksSent, 6u);
    // Each group is two chunks shorter than the one before: 6, then 4, then 2.
    EXPECT_EQ(port.Groups, (std::vector<std::size_t>{6, 4, 2}));
    ASSERT_EQ(port.Sent.size(), 8u);
    // Despite the short groups, every chunk command goes out once and in order.
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(port.Sent[2 + i], ChunkCommand(image, i * kChunkBytes)) << i;
}

std::string BlockReply(const char* status, std::uint8_t n)
{
    return std::string(status) + static_cast<char>(n);
}

TEST(Backup, BlocksUntilOk)
{
    ScriptedPort port;
    // Three full blocks and a 16-byte last one, each read back from the port's 0x5A window.
    port.Replies = {BlockReply("GO", 58), BlockReply("GO", 58), BlockReply("GO", 58), BlockReply("OK", 16)};
    const BackupResult result = BackupImage(port);
    EXPECT_EQ(result.Result, BlockVerdict::Done);
    EXPECT_EQ(result.Image, Bytes(190, 0x5A));
    const std::string window = BlockReadBackText();
    // Every reply that announces a block is followed by the read-back text, then RC 2/ asks for
    // the next.
    EXPECT_EQ(port.Sent, (std::vector<std::string>{"RC 1/", window, "RC 2/", window, "RC 2/", window, "RC 2/", window}));
    EXPECT_EQ(port.Percents.back(), 0);  // 190 bytes of 64 KiB
}

TEST(Backup, FailureKeepsNoImage)
{
    ScriptedPort port;
    // The first block is taken, then NO to RC 2/ ends the backup.
    port.Replies = {BlockReply("GO", 58), "NO"};
    const BackupResult result = BackupImage(port);
    EXPECT_EQ(result.Result, BlockVerdict::LinkLost);
    // The block already collected is dropped, since only Done hands over an image.
    EXPECT_TRUE(result.Image.empty());
    EXPECT_EQ(port.Sent.back(), "RC 2/");
}

}  // namespace
}  // namespace firmware
