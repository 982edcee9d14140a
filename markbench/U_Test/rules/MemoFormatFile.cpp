/*
 * Writes the card-format lines to MemoFormat.txt in the first folder that takes it;
 * MemoFormatFolders gives the usual order of folders.
 */
#include "MemoFormatFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

QString WriteMemoFormat(const QStringList& lines, const QStringList& folders)
{
    QByteArray content;
    for (const QString& line : lines)
        content += line.toUtf8() + "\r\n";
    for (const QString& folder : folders) {
        // A folder that is blank or cannot be created is skipped and the next one is tried.
        if (folder.isEmpty() || !QDir().mkpath(folder))
            continue;
        const QString path = QDir(folder).absoluteFilePath(QStringLiteral("MemoFormat.txt"));
        QSaveFile file(path);
        // QSaveFile replaces the file only on commit, so a failed write leaves an earlier file as
        // it was and the loop tries the next folder.
        if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit())
            return path;
    }
    return {};
}

QStringList MemoFormatFolders()
{
    return {QCoreApplication::applicationDirPath(),
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)};
}
