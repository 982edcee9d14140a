#include "CardFormatReview.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <optional>

QStringList DefaultCardFormat()
{
    QStringList lines = {
        QStringLiteral("B/"),
        QStringLiteral("G 03 02 02 05/"),
        QStringLiteral("L 051 23 40/"),
        QStringLiteral("M 001 03 21/"),
        QStringLiteral("M 039 03 21/"),
        QStringLiteral("D 01 0123456789/"),
        QStringLiteral("D 02 ABCD/"),
        QStringLiteral("F 050 13 L S 01 09 D/"),
        QStringLiteral("F 050 01 L S 01 01 D/"),
        QStringLiteral("F 012 05 L S 01 03 D/"),
    };
    // The answer fields: three rows of four blocks, then three rows of three.
    for (const char* row : {"036", "030", "024"})
        for (const char* column : {"23", "17", "11", "05"})
            lines.append(QStringLiteral("F %1 %2 L M 02 05 D/").arg(QLatin1String(row), QLatin1String(column)));
    for (const char* row : {"018", "012", "006"})
        for (const char* column : {"23", "17", "11"})
            lines.append(QStringLiteral("F %1 %2 L M 02 05 D/").arg(QLatin1String(row), QLatin1String(column)));
    for (QString& line : lines)
        line = QLatin1Char('"') + line + QLatin1Char('"');
    return lines;
}

namespace {

// The translation context of the texts.
struct CardFormatReview {
    Q_DECLARE_TR_FUNCTIONS(CardFormatReview)
};

// The field of the line at positions first..last (0-based), as written;
// nothing when the line is too short or the field is no decimal number.
std::optional<QString> DecimalField(const QString& line, int first, int last)
{
    if (line.size() <= last)
        return std::nullopt;
    const QString field = line.mid(first, last - first + 1);
    bool ok = false;
    field.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return field;
}

}  // namespace

QStringList FormatReview(const QString& formatText, const QString& chosenFile)
{
    const QString text = formatText.trimmed();
    QStringList review;
    if (chosenFile.isEmpty()) {
        review << CardFormatReview::tr("格式文件名稱: <默認> ") << CardFormatReview::tr("格式文件位置: <默認> ");
    } else {
        const QFileInfo file(chosenFile);
        review << CardFormatReview::tr("格式文件名稱: %1").arg(file.fileName())
               << CardFormatReview::tr("格式文件位置: %1").arg(file.path() + QLatin1Char('/'));
    }
    review << QString();

    // Lines end in CR LF, CR or LF. A plain split, not a regular expression:
    // the review runs on every edit, and typed text may hold lone surrogates,
    // which are not valid input for a regular expression.
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = unified.split(QLatin1Char('\n'));
    const QString joined = lines.join(QStringLiteral("\r\n"));
    const qsizetype speed = joined.indexOf(QStringLiteral("P "));
    review << CardFormatReview::tr("走紙速度級別: %1").arg(speed < 0 ? QStringLiteral("0") : joined.mid(speed + 2, 1));

    for (const QString& line : lines) {
        if (line.size() < 2)
            continue;
        const QChar letter = line[1];
        if (letter == QLatin1Char('T')) {
            const auto mark = DecimalField(line, 5, 7);
            const auto column = DecimalField(line, 9, 10);
            if (!mark || !column)
                return {};
            review << QString()
                   << CardFormatReview::tr("試卷類型: %1 標志位置: [%2,%3]").arg(QString(line[3]), *mark, *column);
        } else if (letter == QLatin1Char('L')) {
            const auto boxes = DecimalField(line, 3, 5);
            const auto channels = DecimalField(line, 7, 8);
            if (!boxes || !channels)
                return {};
            review << CardFormatReview::tr("格式同步框數: %1").arg(boxes->trimmed().toInt())
                   << CardFormatReview::tr("格式信息路數: %1").arg(channels->trimmed().toInt());
        } else if (letter == QLatin1Char('M')) {
            const auto checkLine = DecimalField(line, 3, 5);
            const auto from = DecimalField(line, 7, 8);
            const auto to = DecimalField(line, 10, 11);
            if (!checkLine || !from || !to)
                return {};
            review << CardFormatReview::tr("讀卡檢測線:  [%1,%2-%3]").arg(*checkLine, *from, *to);
        }
    }
    return review;
}
