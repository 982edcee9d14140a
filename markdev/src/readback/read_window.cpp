/*
 * setReadWindow stores a start position and a length in lib from a command text. copyReadWindow
 * then copies that window of the link's answer data into replyText and into the caller's buffer.
 */
#include "readback/read_window.h"

#include <algorithm>

namespace markdev {
namespace {

constexpr int32_t kAllWindowLength = 8192;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool setReadWindow(Library& lib, std::string_view text) {
  // "ALL" anywhere in the text wins, giving positions 1 to 8192.
  if (text.find("ALL") != std::string_view::npos) {
    lib.readWindowStart = 1;
    lib.readWindowLength = kAllWindowLength;
    return true;
  }
  const auto first = std::find_if(text.begin(), text.end(), isDigit);
  if (first != text.end()) {
    const size_t at = static_cast<size_t>(first - text.begin());
    // The first digit must begin three digits, so "R 012" gives start 12; with no digit at all,
    // the old start stays.
    if (at + 3 > text.size() || !isDigit(text[at + 1]) || !isDigit(text[at + 2])) return false;
    lib.readWindowStart = (text[at] - '0') * 100 + (text[at + 1] - '0') * 10 + (text[at + 2] - '0');
  }
  // The length is the text's own size, not a parsed number.
  lib.readWindowLength = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
  return true;
}

void copyReadWindow(Library& lib, char* buffer) {
  lib.replyText.clear();
  if (lib.readWindowLength <= 0) return;
  const auto length = static_cast<size_t>(lib.readWindowLength);
  lib.replyText.resize(length, '\0');
  const int64_t first = int64_t{lib.readWindowStart} - 1;  // 0-based position of the window's first byte
  const auto& rx = lib.link.rxData;
  for (size_t i = 0; i < length; ++i) {
    const int64_t pos = first + static_cast<int64_t>(i);
    // Positions outside rxData read as zero, so start 0 makes the first byte zero.
    const bool inside = pos >= 0 && pos < static_cast<int64_t>(rx.size());
    lib.replyText[i] = inside ? static_cast<char>(rx[static_cast<size_t>(pos)]) : '\0';
  }
  std::copy(lib.replyText.begin(), lib.replyText.end(), buffer);
}

}  // namespace markdev
