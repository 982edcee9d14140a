// Update lists and images signed by the minisign tool at test time, with a
// trusted key pair and another one.
#pragma once

#include "minisign_tool.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TestSigner {
public:
    // Makes both key pairs; false when minisign is missing or failed.
    bool Start();

    enum class Key { Trusted, Other };
    // The public key's base64 line, as MARKBENCH_UPDATE_PUBKEY takes it.
    QByteArray KeyLine(Key key = Key::Trusted) const;
    // The trusted key's line with another key id in it.
    QByteArray KeyLineWithOtherId() const;
    QString PublicKeyFile() const;
    // The text of the .minisig file for bytes; empty when minisign failed.
    QByteArray Sign(const QByteArray& bytes, Key key = Key::Trusted, bool legacy = false);
    // Signs the file at path into path + ".minisig".
    bool SignFile(const QString& path, Key key = Key::Trusted, bool legacy = false);

private:
    const minisign_tool::KeyPair& Pair(Key key) const { return key == Key::Trusted ? Trusted : Other; }

    QTemporaryDir Folder;
    minisign_tool::KeyPair Trusted;
    minisign_tool::KeyPair Other;
    int Signed = 0;
};

// How a test spoils a signature file: cut to its first half, or followed by
// a line of garbage.
QByteArray CutShort(const QByteArray& signature);
QByteArray Padded(const QByteArray& signature);
// The trusted comment changed after signing.
QByteArray CommentAltered(const QByteArray& signature);
