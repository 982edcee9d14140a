#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace omrcmd {

// 16 bytes a line: offset, hexadecimal bytes, printable characters.
void printHexDump(FILE* out, const unsigned char* bytes, size_t n);

// A text for one line: bytes that are not printable show as \xNN.
std::string printable(std::string_view text);

}  // namespace omrcmd
