// The settings file Qmtest.ini in the user's configuration folder. Each call
// opens the file anew.
#pragma once

#include <QString>

QString SettingsFilePath();
QString ReadINI(const QString& section, const QString& key, const QString& defaultValue);
// False when the value could not be written.
bool WriteINI(const QString& section, const QString& key, const QString& value);
