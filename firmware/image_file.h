// Firmware image files: raw image bytes, nothing before or after. A file is
// checked whole before anything is sent to a reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace firmware {

using Bytes = std::vector<std::uint8_t>;

// The largest image a reader holds.
inline constexpr std::size_t kMaxImageBytes = 262144;

enum class ImageFileStatus { Ok, Unreadable, Empty, TooLarge };

struct ImageFile {
    ImageFileStatus Status = ImageFileStatus::Unreadable;
    Bytes Image;  // the whole file when Status is Ok, else empty
};

// Reads the file at path, never more than kMaxImageBytes + 1 bytes: a longer
// file is refused, never cut.
ImageFile ReadImageFile(const std::string& path);

enum class FileReadStatus { Ok, Missing, Unreadable, TooLarge };

struct FileContents {
    FileReadStatus Status = FileReadStatus::Unreadable;
    Bytes Data;  // the whole file when Status is Ok, else empty
};

// Reads a regular file of at most maxBytes. Missing: nothing is at path (or
// a folder on the way is missing); Unreadable: something is there that
// cannot be read as a file.
FileContents ReadFileBounded(const std::string& path, std::size_t maxBytes);

// Writes bytes to path completely or not at all: into a temporary file beside
// it, flushed to disk, then renamed over path. On failure path is untouched
// and error says why.
bool WriteFileWhole(const std::string& path, const Bytes& bytes, std::string& error);

}  // namespace firmware
