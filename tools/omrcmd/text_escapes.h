#pragma once

#include <string>
#include <string_view>

namespace omrcmd {

// Expands \xNN (two hexadecimal digits) and \\ in text. False on any other
// backslash sequence or a truncated one.
bool expandEscapes(std::string_view text, std::string& out);

}  // namespace omrcmd
