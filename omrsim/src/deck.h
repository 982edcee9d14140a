// The card deck: what each sheet fed through the reader yields. Cards are read
// in order and the deck starts again after its last card.
//
// Gray levels and channel curves are stored as compact descriptions and made
// on demand (a curve may hold 8192 samples per channel).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "frame.h"

namespace omrsim {

inline constexpr int kDataChannels = 46;
inline constexpr int kAllChannels = 48;  // 01..46, then D (47) and S (48)
inline constexpr int kMaxCurveSamples = 8192;
inline constexpr int kMaxCardLines = 255;
inline constexpr std::size_t kMaxCardText = 4000;
inline constexpr std::size_t kMaxDeckCards = 1000;

enum class CurveShape { kFlat, kRamp, kSine, kNoise, kPoints, kHex };

struct CurveRecipe {
  CurveShape shape = CurveShape::kFlat;
  int samples = 1;
  int a = 0, b = 0, c = 0;                  // shape parameters (see docs/omrsim.md)
  std::vector<std::pair<int, int>> points;  // kPoints: (sample, value), ascending
  Bytes values;                             // kHex: the samples themselves

  bool operator==(const CurveRecipe&) const = default;
};

using GrayLine = std::array<uint8_t, kDataChannels>;

// Samples first..last (0-based, inclusive) of a channel's curve read as 0:
// the gaps a host must skip. channel 0 means every channel.
struct ZeroRun {
  int channel = 0;
  int first = 0;
  int last = 0;
  bool operator==(const ZeroRun&) const = default;
};

struct Card {
  uint8_t status = 0x30;
  std::string text;
  int lines = 20;
  std::map<int, GrayLine> gray;                          // explicit lines, 1-based
  std::map<int, CurveRecipe> curves;                     // explicit curves, by channel 1..48
  std::optional<CurveRecipe> default_curve;                // "curve * ..."
  std::vector<ZeroRun> zeros;                              // "zeros ...", applied in order
  uint64_t seed = 0;                                     // for generated data
};

// Gray levels of a line (1..card.lines): explicit or generated.
GrayLine CardGrayLine(const Card& card, int line);
// Samples of a channel (1..48): explicit, the card's default, or generated
// from the gray levels, then the card's zero runs. Never empty, at most
// kMaxCurveSamples.
Bytes CardCurve(const Card& card, int channel);
Bytes RenderCurve(const CurveRecipe& recipe, uint64_t seed);

struct DeckError {
  int line = 0;  // 1-based line of the deck file
  std::string message;
};

struct Deck {
  std::vector<Card> cards;
};

// Parse a deck text. `seed` makes the generated gray levels reproducible.
std::variant<Deck, DeckError> ParseDeck(const std::string& text, uint64_t seed);
std::variant<Deck, DeckError> LoadDeckFile(const std::string& path, uint64_t seed);
Deck DefaultDeck(uint64_t seed);

std::string FormatDeckError(const std::string& source, const DeckError& error);

}  // namespace omrsim
