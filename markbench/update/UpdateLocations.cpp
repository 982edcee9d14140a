/*
 * Builds the server URLs from the base and the local paths in the cache folder, and writes
 * downloaded files whole through QSaveFile.
 */
#include "UpdateLocations.h"

#include "HttpFetch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

QUrl WebUrl(const QString& text)
{
    // Parsed strictly; anything IsWebUrl refuses becomes an empty QUrl, which callers get back in
    // place of a bad address.
    const QUrl url(text, QUrl::StrictMode);
    return IsWebUrl(url) ? url : QUrl();
}

} // namespace

QString UpdateBase()
{
    QString base = qEnvironmentVariable("MARKBENCH_UPDATE_BASE").trimmed();
    if (base.isEmpty())
        base = QString::fromLatin1(DefaultUpdateBase);
    // A base without its trailing slash gets one, so the paths appended below join cleanly.
    if (!base.endsWith(QChar('/')))
        base += QChar('/');
    return base;
}

QUrl ListUrl(const QString& base)
{
    return WebUrl(base + QStringLiteral("omr/update.ini"));
}

QUrl ImageUrl(const QString& base, const QString& version)
{
    return WebUrl(base + QStringLiteral("omr/") + version + QStringLiteral(".bin"));
}

QUrl SignatureUrl(const QUrl& file)
{
    QUrl url = file;
    // Only the path changes, so scheme, host and query stay: a path ending in 1.09.bin becomes one
    // ending in 1.09.bin.minisig.
    url.setPath(file.path() + QStringLiteral(".minisig"));
    return url;
}

QString DownloadFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return QString();
    return folder;
}

QString ListFilePath(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("update.ini"));
}

QString ImageFilePath(const QString& folder, const QString& version)
{
    return QDir(folder).filePath(version + QStringLiteral(".bin"));
}

bool SaveWhole(const QString& path, const QByteArray& bytes)
{
    // The temporary file is renamed over whatever is at path; a symbolic link
    // there is removed first so that the rename cannot land at its target.
    if (QFileInfo(path).isSymLink() && !QFile::remove(path))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        // A short write discards the temporary file, leaving path as it was; commit does the
        // rename.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
