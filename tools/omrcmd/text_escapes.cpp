/*
 * Turns command-line texts into raw bytes so that binary firmware chunks can be typed, in one pass
 * over the text.
 */
#include "text_escapes.h"

namespace omrcmd {
namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool expandEscapes(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '\\') {
      out += '\\';
      ++i;
      continue;
    }
    // i + 3 < size requires both digits to be present, so "\x41" gives byte 0x41 while "\x4" at
    // the end fails. A lone trailing backslash also falls through to false.
    if (i + 3 < text.size() && text[i + 1] == 'x') {
      const int hi = hexDigit(text[i + 2]);
      const int lo = hexDigit(text[i + 3]);
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi << 4 | lo);
      i += 3;
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace omrcmd
