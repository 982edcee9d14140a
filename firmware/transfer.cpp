#include "transfer.h"

namespace firmware {

namespace {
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
    for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
        port.BeforeChunk();
        const std::size_t offset = chunk * kChunkBytes;
        const bool finalChunk = chunk + 1 == chunks;
        result.Reply = port.Command(ChunkCommand(image, offset));
        result.ChunksSent = chunk + 1;
        const std::size_t sent = finalChunk ? image.size() : offset + kChunkBytes;
        port.Progress(ProgressPercent(sent, image.size()));
        switch (JudgeChunkReply(result.Reply, finalChunk)) {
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
    result.Result = Outcome::NotAccepted;  // not reached: the final chunk always decides
    return result;
}

BackupResult BackupImage(ReaderPort& port)
{
    BackupResult result;
    BackupCollector collector;
    const std::string window = BlockReadBackText();
    result.Reply = port.Command("RC 1/");
    for (;;) {
        Bytes block;
        if (BackupCollector::CarriesBlock(result.Reply))
            block = port.ReadBack(window, kBlockWindow);
        result.Result = collector.Take(result.Reply, block);
        port.Progress(ProgressPercent(collector.Image().size(), kBackupProgressBytes));
        if (result.Result != BlockVerdict::More)
            break;
        result.Reply = port.Command("RC 2/");
    }
    if (result.Result == BlockVerdict::Done)
        result.Image = collector.Image();
    return result;
}

}  // namespace firmware
