// The rules of a firmware transfer through markdev's command texts, as pure
// functions: the chunk commands of a write, how a reply is judged, and the
// progress figure.
#pragma once

#include "image_file.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace firmware {

// Image bytes in one full chunk: one data frame of the link.
inline constexpr std::size_t kChunkBytes = 58;

// Chunks of an image of size bytes. The image always ends with a final chunk,
// which holds the size % 58 remaining bytes, none when size is a multiple of 58.
std::size_t ChunkCount(std::size_t size);

// The command text of the chunk starting at offset (a multiple of 58):
// "WC 1", the length byte 58 and 58 bytes while 58 or more remain, else
// "WC 2", the length byte k + 1 and the k remaining bytes; '/' last.
std::string ChunkCommand(std::span<const std::uint8_t> image, std::size_t offset);

enum class ChunkVerdict {
    Continue,  // "GO" after a full chunk: send the next one
    Done,      // "OK" after the final chunk: the reader took the image
    LinkLost,  // "NO": the chunk did not get through
    Refused,   // anything else: the reader has not accepted the image
};
ChunkVerdict JudgeChunkReply(std::string_view reply, bool finalChunk);

// count × 100 ÷ total in whole per cent, never above 100 (0 for total 0).
int ProgressPercent(std::size_t count, std::size_t total);

// The read-back text that fetches a backup block: "001", 100 spaces, "/".
std::string BlockReadBackText();
inline constexpr std::size_t kBlockWindow = 104;

enum class BlockVerdict {
    More,      // block stored, ask for the next ("RC 2/")
    Done,      // last block stored
    LinkLost,  // "NO"
    Stopped,   // any other status: end without a file
    BadBlock,  // no block length, a block beyond the window, or an image past 262144 bytes
};

// Collects the blocks of a backup: the reply of "RC 1/" or "RC 2/" (status,
// then the block length n as a raw byte) and the read-back window after it.
class BackupCollector {
public:
    // Whether the reply needs the block's read-back: "OK" or "GO".
    static bool CarriesBlock(std::string_view reply);
    // Stores the block that reply announces from window; window is ignored
    // unless CarriesBlock(reply).
    BlockVerdict Take(std::string_view reply, std::span<const std::uint8_t> window);
    const Bytes& Image() const { return Collected; }

private:
    Bytes Collected;
};

}  // namespace firmware
