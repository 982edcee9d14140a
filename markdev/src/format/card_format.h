// Compiles a card-format text (one statement per line) into the image the
// reader loads. Pure: text in, bytes or an error out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace markdev {

struct CardFormatResult {
  bool ok = false;
  std::vector<uint8_t> image;  // empty when !ok
  size_t errorLine = 0;        // 1-based line of the first error when !ok
};

CardFormatResult compileCardFormat(std::string_view text);

}  // namespace markdev
