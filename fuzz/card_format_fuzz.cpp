// Arbitrary card-format texts through the compiler.
#include <cstdint>
#include <string_view>

#include "format/card_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto result = markdev::compileCardFormat(std::string_view(reinterpret_cast<const char*>(data), size));
  // A failed compile that still produced image bytes stops the fuzzer, while a successful compile
  // may yield any image.
  if (!result.ok && !result.image.empty()) __builtin_trap();
  return 0;
}
