// What the update list offers a reader: compares the version the reader
// reported with the one the list names for its leading digit.
#pragma once

#include <QString>

struct UpdateOffer {
    enum class Kind {
        None,              // nothing newer
        Newer,             // Version is newer and safe to use
        BadReaderVersion,  // the reader's version text is not a version number
        BadListVersion,    // the list's version is newer but no version number, or unsafe
    };
    Kind What = Kind::None;
    QString Version;
    // Expected SHA-256 of the image in hexadecimal; empty when the list has none.
    QString Sha256;
};

// Reads the list file with IniReadValue, section "Version".
UpdateOffer ReadUpdateOffer(const QString& listFile, const QString& readerVersionText);
