#pragma once

#include <QString>

#include <cstdint>

// The temperature the reader reports in two bytes: byte 0 whole degrees, the
// top five bits of byte 1 in 1/32 degrees. Rounded to two decimals and shown
// without trailing zeros ("26", "26.5", "26.03").
QString ShowTemperature(std::uint8_t wholeDegrees, std::uint8_t fraction);
