// The reader's firmware image: loaded from a file or made from the seed.
#pragma once

#include <optional>
#include <string>

#include "frame.h"

namespace omrsim {

inline constexpr std::size_t kDefaultFirmwareBytes = 64 * 1024;

Bytes DefaultFirmwareImage(uint64_t seed);
// The file's bytes, or nothing with a message when it cannot be read, is
// empty or is larger than 262144 bytes.
std::optional<Bytes> LoadFirmwareImage(const std::string& path, std::string& error);
// Writes the image to path whole (a new file renamed over the old one), so
// that a reader of path sees the old image or the new one, never a part.
bool SaveFirmwareImage(const std::string& path, const Bytes& image);

}  // namespace omrsim
