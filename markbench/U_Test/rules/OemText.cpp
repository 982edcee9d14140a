#include "OemText.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {
// Qt's Big5 converter is the system's (ICU's) table of code page 950.
constexpr const char* CodePage = "Big5";
}

OemBytes OemTextBytes(const QString& text)
{
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lines.replace(QLatin1String("\n"), QLatin1String("\r\n"));

    // One character (code point) at a time, so that the first one without a
    // code can be named. Without a Big5 converter only ASCII, which Big5
    // shares, is taken.
    OemBytes result;
    QStringEncoder encoder(CodePage);
    for (qsizetype i = 0; i < lines.size();) {
        const qsizetype length = lines[i].isHighSurrogate() && i + 1 < lines.size() ? 2 : 1;
        const QStringView character = QStringView(lines).mid(i, length);
        i += length;
        QByteArray code;
        if (encoder.isValid()) {
            encoder.resetState();
            code = encoder.encode(character);
            if (encoder.hasError())
                code.clear();
        } else if (character.front().unicode() < 0x80) {
            code = character.toLatin1();
        }
        if (code.isEmpty()) {
            result.Bytes.clear();
            result.Unencodable = character.toString();
            return result;
        }
        result.Bytes += code;
    }
    return result;
}

QString OemUnencodableMessage(const QString& character)
{
    return QCoreApplication::translate("OemText", "OEM信息含有Big5無法表示的字元「%1」, 未寫入!").arg(character);
}

QString OemTextOf(const QByteArray& bytes)
{
    QStringDecoder decoder(CodePage);
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}
