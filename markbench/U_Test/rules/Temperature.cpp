#include "Temperature.h"

#include <cstdint>

QString ShowTemperature(std::uint8_t wholeDegrees, std::uint8_t fraction)
{
    // Extended precision, so that values near a half-hundredth round the way
    // the reader's own tools round them.
    const long double degrees = wholeDegrees + (fraction >> 3) * 0.03125L;
    const auto hundredths = static_cast<std::int64_t>(degrees / 0.01L + 0.5L);

    QString text = QString::number(hundredths / 100);
    const int rest = static_cast<int>(hundredths % 100);
    if (rest != 0) {
        QString decimals = QStringLiteral("%1").arg(rest, 2, 10, QChar('0'));
        if (decimals.endsWith(QChar('0')))
            decimals.chop(1);
        text += QChar('.') + decimals;
    }
    return text;
}
