/*
 * Parses MARKDEV_AUTH_KEY into the challenge key; any malformed value yields the default.
 */
#include "api/settings.h"

#include <cstdlib>
#include <string_view>

#include "link/hex_digits.h"

namespace markdev {

uint32_t authKeySetting() {
  const char* value = std::getenv("MARKDEV_AUTH_KEY");
  if (!value) return kDefaultAuthKey;
  std::string_view text(value);
  if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
  if (text.empty() || text.size() > 8) return kDefaultAuthKey;
  uint32_t key = 0;
  for (char c : text) {
    const int v = hexDigitValue(static_cast<uint8_t>(c));
    if (v < 0) return kDefaultAuthKey;
    // Each digit shifts in four bits, so "1F" gives 0x1F; eight digits fill all 32 bits.
    key = key << 4 | static_cast<uint32_t>(v);
  }
  return key;
}

}  // namespace markdev
