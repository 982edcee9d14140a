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

}  // namespace omrsim
