// Firmware version texts as numbers, and the update list's keys for them.
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// "1.08.02" -> 10802: every "." removed; an empty (blank) rest is 0; a last
// character that is not a decimal digit is dropped ("1.08.02a" -> 10802); the
// rest must then be a decimal number. No value when it is not one (letters
// inside, signs, a number beyond 64 bits).
std::optional<qint64> VersionNumber(const QString& text);

// The list keys for a reader whose version number is v: "Firmware_Version" and
// "Firmware_SHA256_", each followed by the first character of v in decimal.
QString VersionKey(qint64 v);
QString ChecksumKey(qint64 v);
