// The settings file Qmtest.ini in the user's configuration folder, an INI
// file written by other programs too. Each call opens the file anew.
#pragma once

#include <QString>

// Far above what the program's one key needs; a larger file is not read.
inline constexpr qint64 SettingsFileLimit = 64 * 1024;

QString SettingsFilePath();
// The value, or defaultValue when the key is missing or the file cannot be
// used: not a regular file (a folder, a pipe, a device), unreadable, or
// larger than SettingsFileLimit.
QString ReadINI(const QString& section, const QString& key, const QString& defaultValue);
// False when the value could not be written; a file that cannot be used is
// left as it is.
bool WriteINI(const QString& section, const QString& key, const QString& value);
