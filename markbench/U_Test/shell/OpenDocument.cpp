/*
 * Opens a path with the desktop's default handler through a file URL.
 */
#include "OpenDocument.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

void OpenDocument(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}
