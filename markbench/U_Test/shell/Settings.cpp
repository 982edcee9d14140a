#include "Settings.h"

#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <optional>

namespace {
// The file's text; none when it cannot be used: it must be missing (empty
// text) or a regular file of at most SettingsFileLimit bytes (through
// links) that can be read. A pipe in its place would block the opening for
// good, a device would never end, and a folder or a huge file holds nothing
// of ours.
std::optional<QString> SettingsText(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return QString();
    if (!info.isFile() || info.size() > SettingsFileLimit)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.read(SettingsFileLimit));
}
}

QString SettingsFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Qmtest.ini"));
}

// The value is read as the reader's original platform reads INI files: the
// rest of the line, so that commas, semicolons and '#' stay in a path.
QString ReadINI(const QString& section, const QString& key, const QString& defaultValue)
{
    const std::optional<QString> text = SettingsText(SettingsFilePath());
    if (!text)
        return defaultValue;
    return IniLookup(*text, section, key).Value.value_or(defaultValue);
}

// Only the key's line changes; comments and other lines stay as written.
bool WriteINI(const QString& section, const QString& key, const QString& value)
{
    const QString path = SettingsFilePath();
    const std::optional<QString> text = SettingsText(path);
    if (!text)
        return false;
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(IniWithValue(*text, section, key, value).toUtf8()) >= 0
           && file.commit();
}
