// Gray levels and channel curves of a card, made from its description.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "deck.h"
#include "rng.h"

namespace omrsim {

namespace {

// Seeds an Rng from seed XOR a times a constant XOR b shifted up 32 bits and returns its first
// output, so equal inputs always give equal values.
uint64_t Mix(uint64_t seed, uint64_t a, uint64_t b) {
  Rng rng(seed ^ (a * 0x100000001B3ULL) ^ (b << 32));
  return rng.Next();
}

// Clamps to 1..255, so a computed sample is never 0.
uint8_t NonZero(int v) { return static_cast<uint8_t>(std::clamp(v, 1, 255)); }

constexpr int kSamplesPerLine = 24;

}  // namespace

// An explicit gray line wins; otherwise each channel's hash decides: h % 100 below 15 marks it
// with a level B0..F0, else it gets 08..30.
GrayLine CardGrayLine(const Card& card, int line) {
  if (auto it = card.gray.find(line); it != card.gray.end()) return it->second;
  GrayLine levels{};
  for (int ch = 0; ch < kDataChannels; ++ch) {
    const uint64_t h = Mix(card.seed, static_cast<uint64_t>(line), static_cast<uint64_t>(ch));
    const bool marked = (h % 100) < 15;
    levels[ch] = static_cast<uint8_t>(marked ? 0xB0 + (h >> 8) % 0x41 : 0x08 + (h >> 8) % 0x29);
  }
  return levels;
}

// The sample count is clamped to 1..kMaxCurveSamples; the seed matters only for kNoise, and kHex
// copies its values as given, ignoring samples and the 1..255 clamp.
Bytes RenderCurve(const CurveRecipe& recipe, uint64_t seed) {
  const int n = std::clamp(recipe.samples, 1, kMaxCurveSamples);
  Bytes out(static_cast<std::size_t>(n));
  Rng rng(seed);
  switch (recipe.shape) {
    case CurveShape::kFlat:
      std::fill(out.begin(), out.end(), NonZero(recipe.a));
      break;
    case CurveShape::kRamp:
      for (int i = 0; i < n; ++i) {
        // Example: a 10, b 40, n 4 gives t of 0, 1/3, 2/3 and 1, and samples 10, 20, 30, 40.
        const double t = n == 1 ? 0.0 : static_cast<double>(i) / (n - 1);
        out[i] = NonZero(static_cast<int>(std::lround(recipe.a + (recipe.b - recipe.a) * t)));
      }
      break;
    case CurveShape::kSine:
      for (int i = 0; i < n; ++i) {
        // One period spans c samples; c below 1 counts as 1.
        const double phase = 2.0 * std::numbers::pi * i / std::max(1, recipe.c);
        out[i] = NonZero(static_cast<int>(std::lround(recipe.a + recipe.b * std::sin(phase))));
      }
      break;
    case CurveShape::kNoise:
      for (int i = 0; i < n; ++i) out[i] = NonZero(rng.Between(std::min(recipe.a, recipe.b), std::max(recipe.a, recipe.b)));
      break;
    case CurveShape::kPoints: {
      // Piecewise linear through the points; flat before the first and after the last.
      for (int i = 0; i < n; ++i) {
        // Example with points (2,10) and (6,50): samples 0..2 are 10, sample 4 is 30, and sample 6
        // on are 50; with no points every sample is 1.
        int v = recipe.points.empty() ? 1 : recipe.points.front().second;
        for (std::size_t p = 0; p < recipe.points.size(); ++p) {
          const auto [x0, y0] = recipe.points[p];
          if (i < x0) break;
          v = y0;
          if (p + 1 < recipe.points.size()) {
            const auto [x1, y1] = recipe.points[p + 1];
            if (i < x1) {
              v = y0 + static_cast<int>(std::lround(static_cast<double>(y1 - y0) * (i - x0) / (x1 - x0)));
              break;
            }
          }
        }
        out[i] = NonZero(v);
      }
      break;
    }
    case CurveShape::kHex:
      out = recipe.values.empty() ? Bytes{1} : recipe.values;
      if (out.size() > static_cast<std::size_t>(kMaxCurveSamples)) out.resize(kMaxCurveSamples);
      break;
  }
  return out;
}

namespace {

// Generated: a paper baseline with one bump per marked line; the reference
// channels D and S stay near their levels.
Bytes GeneratedCurve(const Card& card, int channel, uint64_t seed) {
  // Each line gets 24 samples forming a half-sine bump from the baseline 40 to its peak, plus
  // jitter of -3..3. Channels 47 and 48 have fixed peaks, data channels use their gray level (at
  // least 40), other channels stay flat, and a card with no lines still yields one flat line.
  const int lines = std::max(1, card.lines);
  Bytes out(static_cast<std::size_t>(lines * kSamplesPerLine));
  Rng rng(seed);
  for (int line = 1; line <= lines; ++line) {
    int peak = 40;
    if (channel == 47) peak = 70;
    else if (channel == 48) peak = 128;
    else if (card.lines > 0 && channel >= 1 && channel <= kDataChannels)
      peak = std::max<int>(40, CardGrayLine(card, line)[channel - 1]);
    for (int s = 0; s < kSamplesPerLine; ++s) {
      const double shape = std::sin(std::numbers::pi * s / (kSamplesPerLine - 1));  // 0 -> 1 -> 0
      const int v = 40 + static_cast<int>(std::lround((peak - 40) * shape)) + rng.Between(-3, 3);
      out[static_cast<std::size_t>((line - 1) * kSamplesPerLine + s)] = NonZero(v);
    }
  }
  return out;
}

}  // namespace

// Picks the curve in order: the channel's own recipe, the card's default recipe, then the
// generated one; each channel gets its own repeatable seed.
Bytes CardCurve(const Card& card, int channel) {
  const uint64_t seed = Mix(card.seed, 0xC0FFEE, static_cast<uint64_t>(channel));
  Bytes out;
  if (const auto explicit_curve = card.curves.find(channel); explicit_curve != card.curves.end())
    out = RenderCurve(explicit_curve->second, seed);
  else if (card.default_curve) out = RenderCurve(*card.default_curve, seed);
  else out = GeneratedCurve(card, channel, seed);
  // Zero runs are inclusive and clipped to the curve, and channel 0 hits every channel; first 3,
  // last 5 zeroes samples 3, 4 and 5.
  for (const ZeroRun& run : card.zeros) {
    if (run.channel != 0 && run.channel != channel) continue;
    const auto end = static_cast<std::size_t>(run.last) + 1;
    for (std::size_t i = static_cast<std::size_t>(run.first); i < end && i < out.size(); ++i) out[i] = 0;
  }
  return out;
}

}  // namespace omrsim
