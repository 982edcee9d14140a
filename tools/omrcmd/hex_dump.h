#pragma once

#include <cstddef>
#include <cstdio>

namespace omrcmd {

// 16 bytes a line: offset, hexadecimal bytes, printable characters.
void printHexDump(FILE* out, const unsigned char* bytes, size_t n);

}  // namespace omrcmd
