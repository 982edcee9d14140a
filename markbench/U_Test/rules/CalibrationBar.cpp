/*
 * Maps reader values on a 0 to 256 scale to pixel positions of calibration bars, rounding halves
 * to even. BarFor(200, 100) gives Height round(39.0625) = 39 and Top round(21.875) + 74 = 96.
 */
#include "CalibrationBar.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace {
constexpr double PixelsPerValue = 0.390625;  // 100 / 256
}

int RoundHalfEven(double value)
{
    // The caller's rounding mode is saved and restored, so rounding here leaves other
    // floating-point code unaffected.
    const int savedMode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(savedMode);
    return static_cast<int>(rounded);
}

BarGeometry BarFor(int high, int low)
{
    const int upper = std::max(high, low);
    const int lower = std::min(high, low);
    BarGeometry bar;
    bar.Height = RoundHalfEven((upper - lower) * PixelsPerValue);
    bar.Top = RoundHalfEven((256 - upper) * PixelsPerValue) + BarScaleTop;
    return bar;
}

int BarLeft(int shapeNumber)
{
    if (shapeNumber == 47)
        return 16;
    if (shapeNumber == 48)
        return 31;
    // Shapes 47 and 48 sit at 16 and 31. Shape 1 starts at 46, and each later shape adds 15, so
    // shape 2 is at 61.
    return 46 + 15 * (shapeNumber - 1);
}
