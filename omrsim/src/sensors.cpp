// Plausible, slowly varying sensor readings.
#include <algorithm>
#include <cmath>

#include "reader_model.h"

namespace omrsim {

namespace {
// Rounds to the nearest integer and limits the result to 0..255: -3.2 gives 0 and 300 gives 255.
uint8_t Clamp(double v) { return static_cast<uint8_t>(std::clamp<long>(std::lround(v), 0, 255)); }
}  // namespace

// Each channel gets a low value in 0x18..0x30 and a high value in 0xB0..0xD8, stored as
// interleaved pairs. Because the draws follow a fixed order, a seed fixes the values.
std::array<uint8_t, 96> CalibrationValues(Rng& rng) {
  std::array<uint8_t, 96> values{};
  for (int ch = 0; ch < kAllChannels; ++ch) {
    values[2 * ch] = static_cast<uint8_t>(rng.Between(0x18, 0x30));      // low
    values[2 * ch + 1] = static_cast<uint8_t>(rng.Between(0xB0, 0xD8));  // high
  }
  return values;
}

Bytes SensorSample(const ReaderState& state, bool secondary, int64_t now_ms, Rng& rng) {
  Bytes sample(kAllChannels, 0);
  // With the sensors off, every channel reads zero.
  if (!state.sensors_on) return sample;
  const double t = static_cast<double>(now_ms) / 1000.0;
  const double row_offset = secondary ? 3.0 : 0.0;
  for (int ch = 0; ch < kDataChannels; ++ch) {
    const int low = state.calibration[2 * ch];
    const int high = state.calibration[2 * ch + 1];
    // With a sheet, a data channel sits a fifth of the way from low to high; for example, low 0x20
    // and high 0xC0 give 0x40. Without a sheet it sits at 0x10, and the secondary row reads 3
    // higher.
    const double base = state.sheet_present ? low + (high - low) * 0.2 : 0x10;
    sample[ch] = Clamp(base + row_offset + 4.0 * std::sin(t * 1.3 + ch * 0.4) + rng.Between(-2, 2));
  }
  // D sees through the paper: high with no sheet, lower with one.
  sample[46] = state.sheet_present ? Clamp(0x58 + 3.0 * std::sin(t) + rng.Between(-2, 2))
                                   : static_cast<uint8_t>(rng.Between(244, 252));
  // S stays near 0x80 whether or not a sheet is present.
  sample[47] = Clamp(0x80 + row_offset + 4.0 * std::sin(t * 0.7) + rng.Between(-2, 2));
  return sample;
}

Bytes TemperatureBytes(int64_t now_ms, Rng& rng) {
  const double t = static_cast<double>(now_ms) / 1000.0;
  double celsius = 26.0 + 1.5 * std::sin(t / 60.0) + rng.Between(-2, 2) / 32.0;
  celsius = std::clamp(celsius, 0.0, 255.9);
  const int whole = static_cast<int>(celsius);
  // Example: 26.4 degrees gives byte 0 of 26 and 12 steps, so byte 1 is 96.
  const int steps = std::clamp(static_cast<int>((celsius - whole) * 32.0), 0, 31);
  // Byte 0: whole degrees; top five bits of byte 1: 1/32 degree steps.
  return Bytes{static_cast<uint8_t>(whole), static_cast<uint8_t>(steps << 3)};
}

}  // namespace omrsim
