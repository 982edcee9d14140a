/*
 * Writes test bytes to numbered files in a temporary folder and signs them with the minisign tool,
 * using one of two key pairs made once by Start, which must succeed before any other call. It also
 * offers three helpers that spoil a signature file's text in a known way.
 */
#include "TestSigner.h"

#include <QFile>

bool TestSigner::Start()
{
    const std::string folder = Folder.path().toStdString();
    // The folder must be valid before any key is made, and short-circuiting makes the second pair
    // only if the first succeeded; both pairs share the folder under different names.
    return Folder.isValid() && minisign_tool::MakeKeyPair(folder, "trusted", Trusted)
           && minisign_tool::MakeKeyPair(folder, "other", Other);
}

QByteArray TestSigner::KeyLine(Key key) const
{
    return QByteArray::fromStdString(Pair(key).KeyLine);
}

QByteArray TestSigner::KeyLineWithOtherId() const
{
    // With 6 bits a base64 digit, digits 3 to 12 hold only key id bits.
    QByteArray line = KeyLine();
    // Swapping 'A' and 'B' always changes the digit and keeps the line valid base64.
    line[6] = line[6] == 'A' ? 'B' : 'A';
    return line;
}

QString TestSigner::PublicKeyFile() const
{
    return QString::fromStdString(Trusted.PublicFile);
}

QByteArray TestSigner::Sign(const QByteArray& bytes, Key key, bool legacy)
{
    // The counter gives each call its own file, so earlier signatures stay: the first call writes
    // "signed1", the next "signed2".
    const QString file = Folder.filePath(QStringLiteral("signed%1").arg(++Signed));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return {};
    // Closing flushes the bytes to disk before minisign reads the file.
    out.close();
    if (!minisign_tool::Sign(Pair(key), file.toStdString(), legacy))
        return {};
    // minisign writes the signature next to the signed file with ".minisig" appended.
    QFile signature(file + QStringLiteral(".minisig"));
    return signature.open(QIODevice::ReadOnly) ? signature.readAll() : QByteArray();
}

bool TestSigner::SignFile(const QString& path, Key key, bool legacy)
{
    return minisign_tool::Sign(Pair(key), path.toStdString(), legacy);
}

QByteArray CutShort(const QByteArray& signature)
{
    // For example, a 300-byte signature keeps its first 150 bytes.
    return signature.left(signature.size() / 2);
}

QByteArray Padded(const QByteArray& signature)
{
    return signature + "garbage\n";
}

QByteArray CommentAltered(const QByteArray& signature)
{
    QByteArray altered = signature;
    // Inserting 'x' after the prefix changes the trusted comment's text but keeps its line.
    return altered.replace("trusted comment: ", "trusted comment: x");
}
