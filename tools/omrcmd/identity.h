// The reader's identity in one go: model, serial number, firmware version
// and OEM text, each a command followed by a read-back of its answer.
#pragma once

#include <cstdio>
#include <span>
#include <string>

namespace omrcmd {

// A text field of the answer: up to its first NUL, without leading and
// trailing blanks and control characters.
std::string identityText(std::span<const unsigned char> bytes);

// The first 4 bytes as one number, most significant first, in decimal.
std::string serialNumberText(std::span<const unsigned char> bytes);

// Asks the reader and prints one "name: value" line per field. On the first
// command that fails, says which on standard error and returns false.
bool printIdentity(FILE* out);

}  // namespace omrcmd
