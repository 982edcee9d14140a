// Read-back texts of any length against received data: OmrG writes exactly
// the window into a buffer of the window's size, the window shows the data
// at its positions, and gyqe hands out the same bytes.
//
// Input: the read-back text up to the first '\n', then the received data.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "fresh_library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace markdev;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t newline = std::min(input.find('\n'), input.size());
  const std::string_view line = input.substr(0, newline);
  if (line.empty() || !(line[0] == 'r' || (line[0] >= '0' && line[0] <= '9'))) return 0;

  const fuzz::FreshLibrary lib;
  lib->readerConnected = true;  // a serial reader found earlier
  const std::string_view received = input.substr(std::min(newline + 1, input.size()));
  const size_t stored = std::min(received.size(), lib->link.rxData.size());
  std::copy_n(received.begin(), stored, lib->link.rxData.begin());

  const auto text = std::make_unique<char[]>(line.size() + 1);
  std::copy(line.begin(), line.end(), text.get());
  omrS(*lib, text.get());
  if (!lib->readBackMode) return 0;  // a rejected text: "06"

  const std::string_view shown(text.get());
  const size_t length = shown.find("ALL") != std::string_view::npos ? 8192 : shown.size();
  const auto window = std::make_unique<char[]>(length);
  omrG(*lib, window.get());
  const int64_t first = int64_t{lib->readWindowStart} - 1;
  for (size_t i = 0; i < length; ++i) {
    const int64_t pos = first + static_cast<int64_t>(i);
    if (pos >= 0 && pos < static_cast<int64_t>(stored) &&
        window[i] != received[static_cast<size_t>(pos)])
      __builtin_trap();
  }

  const char* reply = gyqeCall(*lib, text.get());
  const size_t visible = strnlen(window.get(), length);
  if (std::memcmp(reply, window.get(), visible) != 0 || (visible < length && reply[visible] != '\0'))
    __builtin_trap();
  return 0;
}
