/*
 * Renders reader bytes for a terminal: whole buffers as a hex dump in 16-byte lines, and single
 * texts on one line with unprintable bytes escaped.
 */
#include "hex_dump.h"

namespace omrcmd {

void printHexDump(FILE* out, const unsigned char* bytes, size_t n) {
  for (size_t line = 0; line < n; line += 16) {
    std::fprintf(out, "%06zx ", line);
    // The last line may be short: n=20 gives a second line at offset 000010 with 4 bytes and 12
    // three-space pads, so its character column still lines up.
    for (size_t i = line; i < line + 16; ++i) {
      if (i < n)
        std::fprintf(out, " %02x", bytes[i]);
      else
        std::fputs("   ", out);
    }
    std::fputs("  |", out);
    for (size_t i = line; i < line + 16 && i < n; ++i)
      std::fputc(bytes[i] >= 0x20 && bytes[i] < 0x7F ? bytes[i] : '.', out);
    std::fputs("|\n", out);
  }
}


std::string printable(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char esc[8];
      // "\x0A" is 4 characters plus its NUL, which fits in esc.
      std::snprintf(esc, sizeof esc, "\\x%02X", c);
      out += esc;
    }
  }
  return out;
}

}  // namespace omrcmd
