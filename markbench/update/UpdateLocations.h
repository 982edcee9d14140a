// Where the update list and images come from and where they are kept.
#pragma once

#include <QString>
#include <QUrl>

// The update server's base URL (scheme, host, path ending in "/"). The
// program's own value unless MARKBENCH_UPDATE_BASE names another; a "/" is
// added when the value lacks it.
QString UpdateBase();
inline constexpr const char* DefaultUpdateBase = "http://update.markbench.invalid/";

// base + "omr/update.ini" and base + "omr/" + version + ".bin". The version
// text must have passed IsSafeVersionText. An invalid URL, or one that is not
// http or https, comes back empty.
QUrl ListUrl(const QString& base);
QUrl ImageUrl(const QString& base, const QString& version);
// A file's signature on the server: its URL with ".minisig" added to the path.
QUrl SignatureUrl(const QUrl& file);

// The per-user cache folder, created when missing; empty when it cannot be.
QString DownloadFolder();
// folder/update.ini and folder/<version>.bin (a safe version text).
QString ListFilePath(const QString& folder);
QString ImageFilePath(const QString& folder, const QString& version);

// Writes the bytes to a temporary file beside path and renames it to path
// once complete, so that path never holds a partial file. A link already at
// path is replaced, not followed.
bool SaveWhole(const QString& path, const QByteArray& bytes);
