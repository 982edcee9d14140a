/*
 * Reads the fields of a command text by 1-based inclusive positions, cut short where the text
 * ends. decimalByteAt demands the whole field, the hex helpers turn digits into bytes and back,
 * and pathField slices after a two-character prefix.
 */
#include "commands/text_fields.h"

#include "link/hex_digits.h"

namespace markdev {
std::string_view fieldAt(std::string_view text, size_t from, size_t to) {
  if (from == 0 || from > to || from > text.size()) return {};
  return text.substr(from - 1, to - from + 1);
}

std::optional<uint8_t> decimalByteAt(std::string_view text, size_t from, size_t to) {
  const std::string_view digits = fieldAt(text, from, to);
  // A field the text cuts short fails: text "12" with from 1 and to 3 yields "12", size 2, not 3.
  if (digits.empty() || digits.size() != to - from + 1) return std::nullopt;
  unsigned value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 255) return std::nullopt;
  return static_cast<uint8_t>(value);
}

void appendHexBytes(std::vector<uint8_t>& out, std::string_view digits) {
  forEachHexPair(digits, [&out](uint8_t b) {
    out.push_back(b);
    return true;
  });
}

std::string hexByteText(uint8_t b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // 0xA5 gives "A5".
  return {kDigits[b >> 4], kDigits[b & 0x0F]};
}

std::string_view pathField(std::string_view text) {
  if (text.size() <= 2) return {};
  const std::string_view rest = text.substr(2);
  return rest.substr(0, rest.rfind('/'));  // npos keeps the whole rest
}

}  // namespace markdev
