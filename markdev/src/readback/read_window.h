// Read-back texts: they send nothing and choose which bytes of the received
// data the next OmrG hands out.
#pragma once

#include <string_view>

#include "api/library.h"

namespace markdev {

// Sets the window from a read-back text: "ALL" anywhere = positions 1..8192;
// otherwise the first digit and the two characters after it give the start
// (kept when the text has no digit) and the text's length gives the length.
// False when those three characters are not a decimal number.
bool setReadWindow(Library& lib, std::string_view text);

// Copies the window over the start of buffer (no NUL after it) and into
// lib.replyText. Positions outside the received data yield 0.
void copyReadWindow(Library& lib, char* buffer);

}  // namespace markdev
