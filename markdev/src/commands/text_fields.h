// Reading the fields of a command text. Positions count from 1, as the
// command texts are documented; nothing here reads past the text's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace markdev {

// The characters at positions from..to (inclusive) that the text holds;
// shorter than the field, or empty, when the text ends early.
std::string_view fieldAt(std::string_view text, size_t from, size_t to);

// A decimal field: every position from..to present and a digit, value 0-255.
std::optional<uint8_t> decimalByteAt(std::string_view text, size_t from, size_t to);

// Hex-mode reading: non-hex characters are skipped, each pair of hex digits
// becomes one byte, an odd last digit is dropped.
void appendHexBytes(std::vector<uint8_t>& out, std::string_view digits);

// A byte as two upper-case hexadecimal digits.
std::string hexByteText(uint8_t b);

// The file path of "S " and "U ": from position 3 up to, not including,
// the text's last "/" (the whole rest when there is none).
std::string_view pathField(std::string_view text);

}  // namespace markdev
