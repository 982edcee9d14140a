// The card-format file handed to the device library before every reading run.
#pragma once

#include <QString>
#include <QStringList>

// Writes the lines to "MemoFormat.txt", one a line with CR LF line ends: in
// the first folder of the list where the file can be written (the program's
// folder first, then the user's data folder, created when missing). Returns
// the path written, empty when no folder took it.
QString WriteMemoFormat(const QStringList& lines, const QStringList& folders);

// The program's folder, then the user's data folder.
QStringList MemoFormatFolders();
