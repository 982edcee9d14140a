// What a version text from the update list and a downloaded image must be
// before they are used: the list comes from a server, so neither may steer a
// path or a URL, and only a whole, plausible image may reach the reader.
#pragma once

#include "HttpFetch.h"
#include "signature_check.h"

#include <QByteArray>
#include <QString>

// The largest firmware image the reader takes.
inline constexpr qint64 MaxImageBytes = 262144;
// The largest update list accepted from the server.
inline constexpr qint64 MaxListBytes = 65536;
inline constexpr qsizetype MaxVersionTextLength = 64;

// Letters, digits, ".", "-" and "_" only, no "..", 1 to 64 characters: the
// text can then be one URL path segment and one file name, and nothing more.
bool IsSafeVersionText(const QString& version);

enum class ImageVerdict { Accepted, Empty, TooLarge, ChecksumMismatch };

// An image is accepted when it is non-empty, at most MaxImageBytes long and,
// when expectedSha256 (hexadecimal, either case) is not empty, its SHA-256
// equals it. An expected value that is not 64 hexadecimal digits matches no
// image.
ImageVerdict CheckImage(const QByteArray& image, const QString& expectedSha256);

// A downloaded file against the signature downloaded from beside it; fetched
// is how that download ended. A signature that could not be fetched is a
// missing one.
firmware::SignatureCheck CheckDownloadedSignature(const firmware::MinisignKey& key, const QByteArray& file,
                                                  FetchOutcome fetched, const QByteArray& signature);
