// The two firmware transfers, driven through a reader port that the caller
// provides (the workbench's session, or markdev called directly).
#pragma once

#include "transfer_rules.h"

#include <string>
#include <string_view>
#include <vector>

namespace firmware {

class ReaderPort {
public:
    virtual ~ReaderPort() = default;
    // Carries out one command text (it may hold NUL bytes) and returns the
    // reply text up to its first NUL.
    virtual std::string Command(std::string_view text) = 0;
    // Carries out a read-back text and returns its window of length bytes.
    virtual Bytes ReadBack(std::string_view text, std::size_t length) = 0;
    // A fixed wait that the reader needs.
    virtual void Wait(int milliseconds) = 0;
    virtual void Progress(int percent) = 0;
    // Called once writing is open, before the first chunk.
    virtual void WritingOpened() {}
    // Carries out the texts in order for as long as each reply begins with
    // "GO", and returns the replies of those carried out: at least one, and
    // fewer than given when a reply was not "GO" or the port chose to stop
    // early (the caller goes on with the rest).
    virtual std::vector<std::string> CommandsWhileGo(const std::vector<std::string>& texts);
    // Called before every group of chunks of a write.
    virtual void BeforeChunks() {}
};

// Waits of a write: after "PRO/" before "WC S/", and after the final chunk,
// while the reader stores the image.
inline constexpr int kProgrammingModeWaitMs = 1000;
inline constexpr int kStoreWaitMs = 3000;
inline constexpr std::size_t kChunksPerGroup = 32;

struct WriteResult {
    enum class Outcome {
        Written,             // the final chunk was answered "OK"
        ProgrammingRefused,  // "PRO/" not answered "OK"
        OpenRefused,         // "WC S/" not answered "OK"
        LinkLost,            // a chunk was answered "NO"
        NotAccepted,         // a chunk got an answer that does not fit it
    };
    Outcome Result = Outcome::LinkLost;
    std::string Reply;        // the reply that ended the write
    std::size_t ChunksSent = 0;
};

// "PRO/", the wait, "WC S/", then every chunk of image in order, handed to
// the port in groups of up to kChunksPerGroup. Progress goes from 0 to 100
// with the image bytes sent.
WriteResult WriteImage(ReaderPort& port, std::span<const std::uint8_t> image);

struct BackupResult {
    BlockVerdict Result = BlockVerdict::LinkLost;  // Done, LinkLost, Stopped or BadBlock
    std::string Reply;                             // the reply that ended the backup
    Bytes Image;                                   // the whole image when Result is Done
};

// "RC 1/", then "RC 2/" after every "GO"; each block read back. Progress is
// shown against expectedBytes (by default 64 KiB, the usual image size) and
// stays at 100 beyond it.
inline constexpr std::size_t kBackupProgressBytes = 65536;
BackupResult BackupImage(ReaderPort& port, std::size_t expectedBytes = kBackupProgressBytes);

}  // namespace firmware
