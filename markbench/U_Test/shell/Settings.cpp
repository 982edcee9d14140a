#include "Settings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

QString SettingsFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Qmtest.ini"));
}

QString ReadINI(const QString& section, const QString& key, const QString& defaultValue)
{
    QSettings settings(SettingsFilePath(), QSettings::IniFormat);
    return settings.value(section + QChar('/') + key, defaultValue).toString();
}

bool WriteINI(const QString& section, const QString& key, const QString& value)
{
    QSettings settings(SettingsFilePath(), QSettings::IniFormat);
    settings.setValue(section + QChar('/') + key, value);
    settings.sync();
    return settings.status() == QSettings::NoError;
}
