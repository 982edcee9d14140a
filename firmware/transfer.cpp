/*
 * Drives the two firmware transfers over a ReaderPort using the pure rules. A write sends PRO/,
 * waits, opens with WC S/, then passes chunk commands to the port in groups, judging each reply in
 * turn and resuming after a group that was cut short. A backup asks for blocks with RC 1/ and then
 * RC 2/, reads each announced block back through the window text, and feeds BackupCollector until
 * it returns anything but More. Progress is reported after every chunk or block.
 */
#include "transfer.h"

namespace firmware {

std::vector<std::string> ReaderPort::CommandsWhileGo(const std::vector<std::string>& texts)
{
    std::vector<std::string> replies;
    // Stops at the first reply not beginning with GO, so that reply is the last one returned.
    for (const std::string& text : texts) {
        replies.push_back(Command(text));
        if (replies.back().compare(0, 2, "GO") != 0)
            break;
    }
    return replies;
}

namespace {
// Comparing only two characters accepts replies longer than "OK", while shorter ones never match.
bool StartsOk(const std::string& reply)
{
    return reply.compare(0, 2, "OK") == 0;
}
}  // namespace

WriteResult WriteImage(ReaderPort& port, std::span<const std::uint8_t> image)
{
    using Outcome = WriteResult::Outcome;
    WriteResult result;
    result.Reply = port.Command("PRO/");
    if (!StartsOk(result.Reply)) {
        result.Result = Outcome::ProgrammingRefused;
        return result;
    }
    port.Wait(kProgrammingModeWaitMs);
    result.Reply = port.Command("WC S/");
    if (!StartsOk(result.Reply)) {
        result.Result = Outcome::OpenRefused;
        return result;
    }
    port.WritingOpened();
    const std::size_t chunks = ChunkCount(image.size());
    std::size_t chunk = 0;
    while (chunk < chunks) {
        port.BeforeChunks();
        std::vector<std::string> group;
        // Builds up to kChunksPerGroup commands, starting at the first chunk not yet answered.
        for (std::size_t i = chunk; i < chunks && group.size() < kChunksPerGroup; ++i)
            group.push_back(ChunkCommand(image, i * kChunkBytes));
        const std::vector<std::string> replies = port.CommandsWhileGo(group);
        // An empty list would make no progress and repeat the same group forever, and extra
        // replies could not be matched to chunks.
        if (replies.empty() || replies.size() > group.size()) {
            result.Result = Outcome::NotAccepted;  // a port that answered nothing sensible
            return result;
        }
        // Replies are matched to chunks in order from chunk; a shorter list leaves chunk at the
        // first command not carried out, for the next group.
        for (const std::string& reply : replies) {
            const bool finalChunk = chunk + 1 == chunks;
            // Bytes covered so far: for 116 bytes, 58 after chunk 0, and 116 after chunk 1 and
            // after the empty final chunk.
            const std::size_t sent = finalChunk ? image.size() : (chunk + 1) * kChunkBytes;
            result.Reply = reply;
            result.ChunksSent = ++chunk;
            port.Progress(ProgressPercent(sent, image.size()));
            switch (JudgeChunkReply(reply, finalChunk)) {
            case ChunkVerdict::Continue:
                continue;
            case ChunkVerdict::Done:
                port.Wait(kStoreWaitMs);
                result.Result = Outcome::Written;
                return result;
            case ChunkVerdict::LinkLost:
                result.Result = Outcome::LinkLost;
                return result;
            case ChunkVerdict::Refused:
                result.Result = Outcome::NotAccepted;
                return result;
            }
        }
    }
    result.Result = Outcome::NotAccepted;  // not reached: the final chunk always decides
    return result;
}

BackupResult BackupImage(ReaderPort& port, std::size_t expectedBytes)
{
    BackupResult result;
    BackupCollector collector;
    // The same read-back text serves every block.
    const std::string window = BlockReadBackText();
    result.Reply = port.Command("RC 1/");
    for (;;) {
        Bytes block;
        // Only OK or GO replies get a read-back; otherwise Take receives an empty block, which it
        // does not look at.
        if (BackupCollector::CarriesBlock(result.Reply))
            block = port.ReadBack(window, kBlockWindow);
        result.Result = collector.Take(result.Reply, block);
        port.Progress(ProgressPercent(collector.Image().size(), expectedBytes));
        if (result.Result != BlockVerdict::More)
            break;
        result.Reply = port.Command("RC 2/");
    }
    // Blocks collected before any other ending are not handed over.
    if (result.Result == BlockVerdict::Done)
        result.Image = collector.Image();
    return result;
}

}  // namespace firmware
