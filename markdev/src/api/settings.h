// Settings read from the environment at start-up.
#pragma once

#include <cstdint>

namespace markdev {

inline constexpr uint32_t kDefaultAuthKey = 0x4F4D5231;

// MARKDEV_AUTH_KEY as 1 to 8 hexadecimal digits; the default when unset or malformed.
uint32_t authKeySetting();

}  // namespace markdev
