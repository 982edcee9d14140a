// Where one calibration bar stands: the scale runs from y = 74 (value 256)
// down to y = 174 (value 0) at 100/256 pixels per value.
#pragma once

struct BarGeometry {
    int Top = 0;
    int Height = 0;
};

// Rounds to the nearest integer, an exact half to the even neighbour.
int RoundHalfEven(double value);

// The bar reaching from the high value down to the low value. A pair whose
// high value lies below its low value is drawn between the same two
// positions, so its height is never negative.
BarGeometry BarFor(int high, int low);

// x of bar Shape<k>, k = 1 to 48 (D and S stand first, at the left).
int BarLeft(int shapeNumber);

constexpr int BarWidth = 16;
constexpr int BarScaleTop = 74;
