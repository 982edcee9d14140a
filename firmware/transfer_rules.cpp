/*
 * Implements the pure transfer rules: chunk counts and chunk command texts for a write, verdicts
 * on chunk replies, a capped progress figure, and the block collection of a backup. Each function
 * depends only on its arguments, except BackupCollector, which accumulates the image across calls
 * to Take.
 */
#include "transfer_rules.h"

namespace firmware {

std::size_t ChunkCount(std::size_t size)
{
    // Always one more than the number of full chunks, so a multiple of 58 ends with an empty final
    // chunk: 116 gives 3.
    return size / kChunkBytes + 1;
}

std::string ChunkCommand(std::span<const std::uint8_t> image, std::size_t offset)
{
    // An offset at or past the end gives an empty final chunk instead of wrapping the subtraction.
    const std::size_t remaining = offset < image.size() ? image.size() - offset : 0;
    const bool full = remaining >= kChunkBytes;
    const std::size_t count = full ? kChunkBytes : remaining;
    std::string text = full ? "WC 1" : "WC 2";
    // The length byte is 58 for a full chunk and the count plus one otherwise, e.g. 3 bytes give
    // 4.
    text += static_cast<char>(full ? kChunkBytes : count + 1);
    // With nothing remaining, count is 0 and the base pointer is used at offset 0, so no byte is
    // read past the image.
    text.append(reinterpret_cast<const char*>(image.data()) + (remaining ? offset : 0), count);
    text += '/';
    return text;
}

ChunkVerdict JudgeChunkReply(std::string_view reply, bool finalChunk)
{
    // Only the first two characters decide; a shorter reply just compares unequal to every status.
    const std::string_view status = reply.substr(0, 2);
    if (status == "NO")
        return ChunkVerdict::LinkLost;
    if (status == "GO" && !finalChunk)
        return ChunkVerdict::Continue;
    if (status == "OK" && finalChunk)
        return ChunkVerdict::Done;
    return ChunkVerdict::Refused;
}

int ProgressPercent(std::size_t count, std::size_t total)
{
    if (total == 0)
        return 0;
    // Integer division rounds down, so 115 of 116 gives 99 and only the full count reaches 100.
    const std::size_t percent = count * 100 / total;
    return static_cast<int>(percent > 100 ? 100 : percent);
}

std::string BlockReadBackText()
{
    return "001" + std::string(100, ' ') + "/";
}

bool BackupCollector::CarriesBlock(std::string_view reply)
{
    const std::string_view status = reply.substr(0, 2);
    return status == "OK" || status == "GO";
}

BlockVerdict BackupCollector::Take(std::string_view reply, std::span<const std::uint8_t> window)
{
    const std::string_view status = reply.substr(0, 2);
    if (status == "NO")
        return BlockVerdict::LinkLost;
    if (!CarriesBlock(reply))
        return BlockVerdict::Stopped;
    // The length byte follows the status; a reply without it names no block.
    const std::size_t n = reply.size() > 2 ? static_cast<std::uint8_t>(reply[2]) : 0;
    // The size check comes before insert, so the image never exceeds kMaxImageBytes and a rejected
    // block stores nothing.
    if (n == 0 || n > window.size() || Collected.size() + n > kMaxImageBytes)
        return BlockVerdict::BadBlock;
    Collected.insert(Collected.end(), window.begin(), window.begin() + static_cast<std::ptrdiff_t>(n));
    return status == "GO" ? BlockVerdict::More : BlockVerdict::Done;
}

}  // namespace firmware
