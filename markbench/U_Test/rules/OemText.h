// The reader's OEM information text. The reader keeps its bytes as they
// come, and host programs read them in the Big5 code page with CR LF between
// lines; the text is written and read that way here too.
#pragma once

#include <QByteArray>
#include <QString>

struct OemBytes {
    QByteArray Bytes;     // the text in Big5, lines joined by CR LF
    QString Unencodable;  // the first character Big5 has no code for; Bytes is then empty
};

// text in Big5 with every line break (LF, CR or CR LF) written as CR LF.
// A text with a character that Big5 cannot encode has no bytes: a stand-in
// such as '?' would be stored in the reader for good.
OemBytes OemTextBytes(const QString& text);

// The message for a text that cannot be written.
QString OemUnencodableMessage(const QString& character);

// The reader's bytes read as Big5 (a character cut off at the end is dropped).
QString OemTextOf(const QByteArray& bytes);
