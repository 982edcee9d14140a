// Reading the texts and bytes that markdev hands back into ReplyBuffer, and
// building the padded fields of command texts.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// The text preceded by as many fill characters as it is shorter than width;
// a text as long as width or longer comes back unchanged.
QString PadLeft(const QString& text, QChar fill, int width);

// The reply text: the buffer's bytes up to the first NUL, at most size bytes.
QByteArray ReplyTextOf(const char* buffer, std::size_t size);

// Leading and trailing blanks and control characters removed.
QByteArray TrimmedBytes(const QByteArray& text);
QString TrimmedText(const QByteArray& text);

// True when the first two characters are exactly "OK".
bool IsSuccessReply(const QByteArray& reply);

// The first two characters read as a decimal number ("08" is 8); -1 when they
// are not two decimal digits, which matches no code of any table.
int ReplyCode(const QByteArray& reply);

// Bytes 0 to 3 as one 32-bit number, byte 0 most significant, in decimal.
QString SerialNumberText(const unsigned char* bytes);

// "H:" + high + " L:" + low, each as two upper-case hexadecimal digits.
QString CalibrationHint(int high, int low);

// A byte as two upper-case hexadecimal digits.
QString HexByte(std::uint8_t value);

// The line count of "R A/": the whole reply a decimal number (so 5 and 120
// come through whole); 0 for a reply that is none.
int LineCountOf(const QByteArray& reply);
