// Arbitrary deck files: parsed into cards or refused with an error, never a crash.
#include <cstdint>
#include <string>

#include "deck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto parsed = omrsim::ParseDeck(text, 1);
  if (auto* deck = std::get_if<omrsim::Deck>(&parsed)) {
    for (const auto& card : deck->cards) {
      for (int line = 0; line < 3; ++line) omrsim::CardGrayLine(card, line);
      omrsim::CardCurve(card, 1);
    }
  }
  return 0;
}
