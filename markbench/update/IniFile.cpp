/*
 * Reads and edits INI text as plain strings. Section and key names are trimmed and compared
 * without regard to case, lines starting with ';' are comments, and only the first section with a
 * matching name is used. IniLookup finds a value. IniWithValue replaces or inserts a key in place,
 * keeping the text's line endings, and IniWithNewSection appends a section with CRLF endings.
 * IniReadValue combines a lookup with writing a missing section back to the file.
 */
#include "IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace {

QString WithoutEnclosingQuotes(const QString& value)
{
    // 'abc' and "abc" both become abc, while 'abc" keeps its quotes.
    if (value.size() >= 2 && (value.front() == QChar('"') || value.front() == QChar('\''))
        && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniLookupResult IniLookup(const QString& text, const QString& section, const QString& key)
{
    IniLookupResult result;
    bool inSection = false;
    const QString wantedSection = section.trimmed();
    const QString wantedKey = key.trimmed();
    for (const QString& rawLine : text.split(QChar('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(QChar('['))) {
            if (result.SectionFound)
                break;  // only the first section of the name counts
            const qsizetype close = line.indexOf(QChar(']'));
            // Without a ']', the name is the rest of the line: '[main' gives main. A header of any
            // other section switches inSection off.
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            inSection = SameName(name, wantedSection);
            result.SectionFound = inSection;
            continue;
        }
        if (!inSection || line.isEmpty() || line.startsWith(QChar(';')))
            continue;
        const qsizetype equals = line.indexOf(QChar('='));
        if (equals < 0 || !SameName(line.left(equals).trimmed(), wantedKey))
            continue;
        // The value is everything after the first '=', so 'url = a=b' gives a=b.
        result.Value = WithoutEnclosingQuotes(line.mid(equals + 1).trimmed());
        break;
    }
    return result;
}

QString IniWithNewSection(const QString& text, const QString& section, const QString& key, const QString& value)
{
    QString updated = text;
    // Makes sure the new section header starts on a line of its own.
    if (!updated.isEmpty() && !updated.endsWith(QChar('\n')))
        updated += QStringLiteral("\r\n");
    return updated + QChar('[') + section.trimmed() + QStringLiteral("]\r\n") + key.trimmed() + QChar('=') + value
           + QStringLiteral("\r\n");
}

QString IniWithValue(const QString& text, const QString& section, const QString& key, const QString& value)
{
    QStringList lines = text.split(QChar('\n'));
    // Splitting on '\n' leaves a '\r' at the end of each CRLF line, so an inserted line gets one
    // too. Empty text is given CRLF endings as well.
    const QString ending = text.contains(QStringLiteral("\r\n")) || text.isEmpty() ? QStringLiteral("\r") : QString();
    const QString entry = key.trimmed() + QChar('=') + value;
    qsizetype sectionAt = -1;
    qsizetype lastEntry = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.startsWith(QChar('['))) {
            if (sectionAt >= 0)
                break;
            const qsizetype close = line.indexOf(QChar(']'));
            if (SameName(line.mid(1, close < 0 ? -1 : close - 1).trimmed(), section.trimmed()))
                sectionAt = lastEntry = i;
            continue;
        }
        if (sectionAt < 0 || line.isEmpty())
            continue;
        // Every non-blank line in the section moves lastEntry, comments included. A new key
        // therefore goes after the section's last non-blank line, ahead of any trailing blank
        // lines.
        lastEntry = i;
        const qsizetype equals = line.indexOf(QChar('='));
        if (line.startsWith(QChar(';')) || equals < 0 || !SameName(line.left(equals).trimmed(), key.trimmed()))
            continue;
        // Keeps the line's own '\r', so a CRLF file stays CRLF.
        lines[i] = entry + (lines[i].endsWith(QChar('\r')) ? QStringLiteral("\r") : QString());
        return lines.join(QChar('\n'));
    }
    if (sectionAt < 0)
        return IniWithNewSection(text, section, key, value);
    lines.insert(lastEntry + 1, entry + ending);
    return lines.join(QChar('\n'));
}

QString IniReadValue(const QString& file, const QString& section, const QString& key, const QString& defaultValue)
{
    // Without a file or section name, the result is an empty string rather than defaultValue.
    if (file.trimmed().isEmpty() || section.trimmed().isEmpty())
        return QString();
    QString text;
    QFile input(file);
    if (input.exists()) {
        if (!input.open(QIODevice::ReadOnly))
            return defaultValue;
        // At most MaxIniFileBytes are read, and a missing file counts as empty text.
        text = QString::fromUtf8(input.read(MaxIniFileBytes));
        input.close();
    }
    const IniLookupResult found = IniLookup(text, section, key);
    // A missing section is written out with defaultValue through QSaveFile, which replaces the
    // file only on commit. The call still returns an empty string.
    if (!found.SectionFound) {
        QSaveFile output(file);
        if (output.open(QIODevice::WriteOnly)) {
            output.write(IniWithNewSection(text, section, key, defaultValue).toUtf8());
            output.commit();
        }
        return QString();
    }
    // When the section exists but the key does not, the result is defaultValue, and nothing is
    // written to the file.
    return found.Value.value_or(defaultValue).trimmed();
}
