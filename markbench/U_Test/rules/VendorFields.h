// The texts of the vendor page: what its commands carry and how the reader's
// bytes are shown.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

// The serial number typed in Edit7: an empty text is 0; a text that is not a
// 32-bit decimal integer has no number.
std::optional<std::int32_t> SerialNumberOf(const QString& typed);

// "W sn " + the number as 8 upper-case hexadecimal digits (two's complement
// for a negative number) + "/".
QByteArray SerialNumberCommand(std::int32_t number);

// The number the next reader gets, in decimal.
QString NextSerialNumberText(std::int32_t number);

// Keys that Edit8 lets through: backspace, 0 to 9, A to F, a to f.
bool IsAnswerKey(QChar key);

// Four challenge bytes as eight upper-case hexadecimal digits, first byte first.
QString ChallengeText(const unsigned char* bytes);

// Four bytes, first most significant, as an unsigned number in decimal.
QString CardCounterText(const unsigned char* bytes);

// "Stm " + year - 2000, month, day, hour, minute, second as two digits each
// + "/"; nothing for a year outside 2000 to 2099, which the field cannot hold.
std::optional<QByteArray> ClockCommand(const QDateTime& now);

// "20" + six bytes as two upper-case hexadecimal digits each, laid out as
// year-month-day hour:minute:second (BCD bytes read as the decimal digits).
QString ReaderClockText(const unsigned char* bytes);
