// The online update without a page: version numbers and the list, the checks
// on what the server sends, downloads against a real HTTP server on loopback
// (failing, stalling, lying about lengths, redirecting) and the background
// check on its own thread.
#include "BusyAnimation.h"
#include "Down.h"
#include "DownloadProgress.h"
#include "HttpFetch.h"
#include "IniFile.h"
#include "LoopbackHttpServer.h"
#include "OnlineUpdate.h"
#include "Reachability.h"
#include "TestSigner.h"
#include "UpdateChecks.h"
#include "UpdateLocations.h"
#include "UpdateOffer.h"
#include "VersionNumber.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>

// These declarations let std::optional<qint64>, the offer kind, the image verdict and the fetch
// outcome be used as QTest data columns and read back with QFETCH. An empty optional stands for
// "no number".
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(UpdateOffer::Kind)
Q_DECLARE_METATYPE(ImageVerdict)
Q_DECLARE_METATYPE(FetchOutcome)

namespace {

// Returns the whole file, or an empty array when it cannot be opened. A missing file and an empty
// file therefore compare the same, so one QCOMPARE against QByteArray() covers both.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns true only if the file opens for writing and every byte is written. Each call sits inside
// QVERIFY, so a test whose fixture could not be made stops at once.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Builds the same bytes for the same size, each byte being (i*7+3) mod 256, so byte 0 is 3, byte 1
// is 10 and byte 2 is 17. Served bodies and saved images can then be compared byte for byte. Two
// calls with size 5000 give equal arrays, which the redirect row relies on.
QByteArray TestImage(int size)
{
    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i)
        image[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return image;
}

// Gives the 64-character lower-case hex form that the list's checksum lines carry.
QString Sha256Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Builds list text with one [Version] section and CRLF line ends. The version goes under
// Firmware_Version1, the key VersionKey gives for 10802. Any extra lines, such as a checksum
// entry, are appended after it.
QByteArray ListNaming(const QByteArray& version, const QByteArray& extraLines = {})
{
    return "[Version]\r\nFirmware_Version1=" + version + "\r\n" + extraLines;
}

// Every file below the test's private home (the parent of the cache folder).
QSet<QString> FilesBelowHome()
{
    QSet<QString> files;
    // The parent of XDG_CACHE_HOME is taken as the home to walk. Hidden and system entries are
    // listed too, so that the comparison in processUPfile also sees dot-files and other special
    // entries.
    const QString home = QFileInfo(qEnvironmentVariable("XDG_CACHE_HOME")).absolutePath();
    QDirIterator walk(home, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (walk.hasNext())
        files.insert(walk.next());
    return files;
}

} // namespace

// Each private slot is one QTest case, and a slot ending in _data supplies its rows. The loopback
// server, replaced in init, is shared by the test functions through Server.
class UpdateTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void versionNumber_data();
    void versionNumber();
    void listKeys();
    void iniReadValue();
    void iniWithValue_data();
    void iniWithValue();
    void safeVersionText_data();
    void safeVersionText();
    void imageCheck_data();
    void imageCheck();
    void updateOffer_data();
    void updateOffer();
    void locations();
    void saveWholeReplacesLinks();
    void downloadPercent();
    void fetch_data();
    void fetch();
    void stalledServerKeepsWindowResponsive();
    void progressBar();
    void reachability();
    void backgroundCheck();
    void backgroundCheckFailures();
    void processUPfile_data();
    void processUPfile();
    void signedProcessUPfile_data();
    void signedProcessUPfile();
    void signedBackgroundCheck();
    void unusableKeyAndAutoUpdateOff();

private:
    // The trusted key pair and another, made once per process.
    TestSigner* Signer();
    // Reads Signing directly, so Signer must already have created it. Every data function or test
    // that leads here calls Signer first.
    UpdateSettings SignedSettings() const;
    // Replaced before every test function and data row, so neither served answers nor the request
    // log carry over from one to the next.
    std::unique_ptr<LoopbackHttpServer> Server;
    // Created on the first call to Signer and then kept for the rest of the run.
    std::unique_ptr<TestSigner> Signing;
};

// QTest calls this before each test function and before each data row. The fresh server gives an
// empty request log, which the checks on Server->Requests() depend on.
void UpdateTest::init()
{
    Server = std::make_unique<LoopbackHttpServer>();
    QVERIFY(Server->Start());
    // Each row starts with an empty cache. DownloadFolder makes the folder again, as locations
    // finds it is a directory right after this removal.
    QDir(DownloadFolder()).removeRecursively();
}

// The rows trace the parsing rule. Digits are joined with the dots dropped, so "1.08.02" gives
// 10802 and "1.8.2" gives 182. Surrounding blanks and one trailing letter are ignored. Any other
// character, a second letter, or a sign gives no number at all.
void UpdateTest::versionNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<qint64>>("number");
    QTest::newRow("dotted") << "1.08.02" << std::optional<qint64>(10802);
    QTest::newRow("trailing letter dropped") << "1.08.02a" << std::optional<qint64>(10802);
    // An empty or blank text gives 0, not the empty result, so it compares as older than any real
    // version.
    QTest::newRow("empty") << "" << std::optional<qint64>(0);
    QTest::newRow("blank") << " . " << std::optional<qint64>(0);
    QTest::newRow("fewer digits") << "1.8.2" << std::optional<qint64>(182);
    QTest::newRow("blanks around") << " 1.08.05 " << std::optional<qint64>(10805);
    QTest::newRow("two trailing letters") << "1.08.02ab" << std::optional<qint64>();
    QTest::newRow("letter inside") << "1.0x8" << std::optional<qint64>();
    QTest::newRow("only a letter") << "a" << std::optional<qint64>();
    QTest::newRow("sign") << "-1" << std::optional<qint64>();
    QTest::newRow("path") << "../../x" << std::optional<qint64>();
    // qint64's maximum is still accepted, while one more gives no number instead of wrapping
    // around to a negative value.
    QTest::newRow("largest") << "9223372036854775807" << std::optional<qint64>(9223372036854775807LL);
    QTest::newRow("beyond 64 bits") << "9223372036854775808" << std::optional<qint64>();
}

void UpdateTest::versionNumber()
{
    QFETCH(QString, text);
    QFETCH(std::optional<qint64>, number);
    QCOMPARE(VersionNumber(text), number);
}

// Only the leading digit picks the key's suffix. 10802 gives 1, 20001 gives 2 and 0 gives 0, so
// firmware with different leading digits reads different list entries.
void UpdateTest::listKeys()
{
    QCOMPARE(VersionKey(10802), QStringLiteral("Firmware_Version1"));
    QCOMPARE(VersionKey(0), QStringLiteral("Firmware_Version0"));
    QCOMPARE(ChecksumKey(20001), QStringLiteral("Firmware_SHA256_2"));
}

void UpdateTest::iniReadValue()
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("update.ini"));
    // The fixture has a decoy Firmware_Version1 under [Other], then a lower-case [version] section
    // with padded and quoted values, then a second [Version] section that holds the only
    // Firmware_Version2.
    QVERIFY(WriteFile(file, "; comment\r\n[Other]\r\nFirmware_Version1=9.99.99\r\n"
                            "[version]\r\n firmware_version1 =  1.08.05  \r\nQuoted=\"2.00.01\"\r\n"
                            "[Version]\r\nFirmware_Version2=3.00.00\r\n"));
    const QString section = QStringLiteral("Version");
    // Section and key names match regardless of case, and blanks around key and value are trimmed,
    // so " firmware_version1 =  1.08.05  " reads as 1.08.05. The 9.99.99 under [Other] is never
    // seen.
    QCOMPARE(IniReadValue(file, section, QStringLiteral("Firmware_Version1"), QString()), QStringLiteral("1.08.05"));
    // Surrounding double quotes are removed from the value.
    QCOMPARE(IniReadValue(file, section, QStringLiteral("Quoted"), QString()), QStringLiteral("2.00.01"));
    // Only the first section of the name counts; a missing key gives the default.
    QCOMPARE(IniReadValue(file, section, QStringLiteral("Firmware_Version2"), QStringLiteral(" d ")),
             QStringLiteral("d"));
    // A blank file name gives the empty text, not the default. The next check shows a blank
    // section name behaves the same way.
    QCOMPARE(IniReadValue(QStringLiteral(" "), section, QStringLiteral("Firmware_Version1"), QStringLiteral("d")),
             QString());
    QCOMPARE(IniReadValue(file, QStringLiteral(" "), QStringLiteral("Firmware_Version1"), QStringLiteral("d")),
             QString());

    // A missing section is written with key = default, and the empty text returned.
    const QByteArray before = ReadFile(file);
    // The absent section is appended to the file holding the requested key and its default, and
    // this first read still returns the empty text.
    QCOMPARE(IniReadValue(file, QStringLiteral("Absent"), QStringLiteral("Key"), QStringLiteral("x")), QString());
    QCOMPARE(ReadFile(file), before + "[Absent]\r\nKey=x\r\n");
    // The second read finds the entry just written, so "x" comes back even though the default
    // given this time is empty.
    QCOMPARE(IniReadValue(file, QStringLiteral("Absent"), QStringLiteral("Key"), QString()), QStringLiteral("x"));
}

// IniWithValue returns the whole text with one key set. The rows show that only the first matching
// section is edited and the key's old blanks and case are dropped. The line ending in use is kept,
// and a missing section is appended with CRLF.
void UpdateTest::iniWithValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    // The second [Rigtest] section and the comment line stay untouched. Only the first FILE entry
    // is rewritten, as "file=".
    QTest::newRow("key rewritten, the rest kept")
        << "; note\r\n[Rigtest]\r\n FILE = /a;b,c.txt \r\nother=1\r\n[Rigtest]\r\nfile=x\r\n"
        << "; note\r\n[Rigtest]\r\nfile=\r\nother=1\r\n[Rigtest]\r\nfile=x\r\n";
    // The new key goes after the section's last entry and before the blank line that separates it
    // from [Next]. The LF line ends stay LF.
    QTest::newRow("key added after the section's entries")
        << "[rigtest]\nother=1\n\n[Next]\nfile=x\n" << "[rigtest]\nother=1\nfile=\n\n[Next]\nfile=x\n";
    // Text that lacks a final newline gets one before the new section is added.
    QTest::newRow("section added") << "[Other]\r\nfile=x" << "[Other]\r\nfile=x\r\n[Rigtest]\r\nfile=\r\n";
    QTest::newRow("empty text") << "" << "[Rigtest]\r\nfile=\r\n";
}

void UpdateTest::iniWithValue()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QCOMPARE(IniWithValue(text, QStringLiteral("Rigtest"), QStringLiteral("file"), QString()), written);
}

// The rows accept letters, digits, '.', '-' and '_', from 1 to 64 characters. They refuse empty
// text, two dots in a row, slashes, backslashes, query and percent characters, and blanks. The
// list's version later becomes part of ImageUrl and ImageFilePath.
void UpdateTest::safeVersionText_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("safe");
    QTest::newRow("dotted") << "1.08.05" << true;
    QTest::newRow("letters, dash, underscore") << "V1.08-rc_2" << true;
    QTest::newRow("64 characters") << QString(64, QChar('1')) << true;
    QTest::newRow("65 characters") << QString(65, QChar('1')) << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("parent folders") << "../../x" << false;
    QTest::newRow("two dots inside") << "1..08" << false;
    QTest::newRow("slash") << "1.09/" << false;
    QTest::newRow("backslash") << "1.09\\x" << false;
    QTest::newRow("query") << "1.09?a=b" << false;
    QTest::newRow("percent") << "1.09%2f" << false;
    QTest::newRow("blank") << "1 09" << false;
    // A digit outside ASCII is refused even though QChar would count it as a digit.
    QTest::newRow("non-ASCII digit") << QStringLiteral("1.0\u0663") << false;
}

void UpdateTest::safeVersionText()
{
    QFETCH(QString, version);
    QFETCH(bool, safe);
    QCOMPARE(IsSafeVersionText(version), safe);
}

// The rows show how the checksum is checked. An empty expected checksum skips the comparison, and
// a match ignores case. A 63-character prefix of the right sum is a mismatch. An empty image is
// Empty, and the size limit is 262144 bytes, inclusive.
void UpdateTest::imageCheck_data()
{
    const QByteArray image = TestImage(1000);
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<ImageVerdict>("verdict");
    QTest::newRow("no checksum") << image << QString() << ImageVerdict::Accepted;
    QTest::newRow("checksum") << image << Sha256Of(image) << ImageVerdict::Accepted;
    QTest::newRow("checksum upper case") << image << Sha256Of(image).toUpper() << ImageVerdict::Accepted;
    QTest::newRow("wrong checksum") << image << Sha256Of("other") << ImageVerdict::ChecksumMismatch;
    QTest::newRow("cut checksum") << image << Sha256Of(image).left(63) << ImageVerdict::ChecksumMismatch;
    QTest::newRow("empty") << QByteArray() << QString() << ImageVerdict::Empty;
    QTest::newRow("largest") << TestImage(262144) << QString() << ImageVerdict::Accepted;
    QTest::newRow("one byte more") << TestImage(262145) << QString() << ImageVerdict::TooLarge;
}

void UpdateTest::imageCheck()
{
    QFETCH(QByteArray, image);
    QFETCH(QString, expected);
    QFETCH(ImageVerdict, verdict);
    QCOMPARE(CheckImage(image, expected), verdict);
}

// Each row gives the list text, the reader's firmware text, the expected kind and the expected
// version. Only the entry for the reader's leading digit is read. A reader at 2.00.01 finds no
// Firmware_Version2 and gets None with an empty version, while an empty reader text reads
// Firmware_Version0.
void UpdateTest::updateOffer_data()
{
    using Kind = UpdateOffer::Kind;
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QString>("reader");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("version");
    QTest::newRow("newer") << ListNaming("1.08.05") << "1.08.02" << Kind::Newer << "1.08.05";
    QTest::newRow("same") << ListNaming("1.08.05") << "1.08.05" << Kind::None << "1.08.05";
    // An older list version gives None but still reports that version.
    QTest::newRow("older") << ListNaming("1.08.01") << "1.08.02" << Kind::None << "1.08.01";
    QTest::newRow("other leading digit") << ListNaming("1.08.05") << "2.00.01" << Kind::None << "";
    QTest::newRow("empty firmware text reads digit 0")
        << QByteArray("[Version]\nFirmware_Version0=0.9\nFirmware_Version1=1.08.05\n") << "" << Kind::Newer << "0.9";
    QTest::newRow("no section") << QByteArray("[Other]\nFirmware_Version1=1.08.05\n") << "1.08.02" << Kind::None << "";
    // Text that is not allowed as a version gives BadListVersion, even when its digits alone would
    // read as a newer number.
    QTest::newRow("hostile path") << ListNaming("../../x") << "1.08.02" << Kind::BadListVersion << "../../x";
    QTest::newRow("newer number, unsafe text")
        << ListNaming("1.09.00/") << "1.08.02" << Kind::BadListVersion << "1.09.00/";
    QTest::newRow("not a number") << ListNaming("1.0x.05") << "1.08.02" << Kind::BadListVersion << "1.0x.05";
    // An unreadable reader version gives BadReaderVersion, and no list version is reported.
    QTest::newRow("reader text not a number") << ListNaming("1.08.05") << "1.x8" << Kind::BadReaderVersion << "";
}

void UpdateTest::updateOffer()
{
    QFETCH(QByteArray, list);
    QFETCH(QString, reader);
    QFETCH(UpdateOffer::Kind, kind);
    QFETCH(QString, version);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("update.ini"));
    // Every list gets Firmware_SHA256_1=abc appended. The checksum is only checked for versions
    // starting with 1, because the 0.9 row reads Firmware_Version0, and its checksum key,
    // Firmware_SHA256_0, is absent.
    QVERIFY(WriteFile(file, list + "Firmware_SHA256_1=abc\n"));
    const UpdateOffer offer = ReadUpdateOffer(file, reader);
    QCOMPARE(offer.What, kind);
    QCOMPARE(offer.Version, version);
    if (kind == UpdateOffer::Kind::Newer && version.startsWith(QChar('1')))
        QCOMPARE(offer.Sha256, QStringLiteral("abc"));
}

void UpdateTest::locations()
{
    // With the variable unset, the compiled-in default base is used.
    qunsetenv("MARKBENCH_UPDATE_BASE");
    QCOMPARE(UpdateBase(), QString::fromLatin1(DefaultUpdateBase));
    qputenv("MARKBENCH_UPDATE_BASE", "http://127.0.0.1:8080/site");
    // The base read from the environment gains a trailing slash, so the later paths join onto it
    // directly.
    QCOMPARE(UpdateBase(), QStringLiteral("http://127.0.0.1:8080/site/"));
    // Unsetting the variable again keeps the override from leaking into later tests in the same
    // process.
    qunsetenv("MARKBENCH_UPDATE_BASE");

    QCOMPARE(ListUrl(QStringLiteral("http://h:81/a/")), QUrl(QStringLiteral("http://h:81/a/omr/update.ini")));
    QCOMPARE(ImageUrl(QStringLiteral("https://h/"), QStringLiteral("1.08.05")),
             QUrl(QStringLiteral("https://h/omr/1.08.05.bin")));
    // A file URL and text that is not a URL both give an empty result, so only the http and https
    // bases shown above produce a list URL.
    QVERIFY(ListUrl(QStringLiteral("file:///etc/")).isEmpty());
    QVERIFY(ListUrl(QStringLiteral("not a url/")).isEmpty());

    const QString folder = DownloadFolder();
    QVERIFY(!folder.isEmpty());
    QVERIFY(QFileInfo(folder).isDir());
    // The download folder lies below XDG_CACHE_HOME, which FilesBelowHome also treats as the
    // test's private area.
    QVERIFY(folder.startsWith(qEnvironmentVariable("XDG_CACHE_HOME")));
    QCOMPARE(ImageFilePath(folder, QStringLiteral("1.08.05")), folder + QStringLiteral("/1.08.05.bin"));
    QCOMPARE(ListFilePath(folder), folder + QStringLiteral("/update.ini"));
}

// A symbolic link is placed at the list's path, pointing to a file outside the cache. SaveWhole
// must replace the link itself rather than write through it, so the outside file still reads
// "keep" and the path becomes a plain file.
void UpdateTest::saveWholeReplacesLinks()
{
    QTemporaryDir outside;
    const QString victim = outside.filePath(QStringLiteral("victim"));
    QVERIFY(WriteFile(victim, "keep"));
    const QString folder = DownloadFolder();
    const QString planted = ListFilePath(folder);
    QVERIFY(QFile::link(victim, planted));

    QVERIFY(SaveWhole(planted, "[Version]\n"));
    QCOMPARE(ReadFile(victim), QByteArray("keep"));
    QVERIFY(!QFileInfo(planted).isSymLink());
    QCOMPARE(ReadFile(planted), QByteArray("[Version]\n"));
    // Nothing but the file itself is left in the folder: no temporary files.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("update.ini")});
}

// The result is the floor of done*100/total, so 333 of 1000 gives 33. It is clamped to 100 when
// more arrives than announced. A total of 0, as when no length is announced, gives no percentage
// at all.
void UpdateTest::downloadPercent()
{
    QCOMPARE(DownloadPercent(0, 1000), std::optional<int>(0));
    QCOMPARE(DownloadPercent(333, 1000), std::optional<int>(33));
    QCOMPARE(DownloadPercent(1000, 1000), std::optional<int>(100));
    QCOMPARE(DownloadPercent(1500, 1000), std::optional<int>(100));
    QCOMPARE(DownloadPercent(500, 0), std::optional<int>());
}

void UpdateTest::fetch_data()
{
    const QByteArray body = TestImage(5000);
    // Starts from the plain answer for the 5000-byte body and applies one change. Each row
    // therefore differs from the normal answer in a single setting.
    auto answer = [&](auto change) {
        ServedAnswer served = Serve(body);
        change(served);
        return served;
    };
    QTest::addColumn<ServedAnswer>("served");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<FetchOutcome>("outcome");
    QTest::newRow("whole") << Serve(body) << qint64(5000) << FetchOutcome::Done;
    QTest::newRow("no length") << answer([](ServedAnswer& a) { a.AnnounceLength = false; }) << qint64(5000)
                               << FetchOutcome::Done;
    QTest::newRow("in pieces") << answer([](ServedAnswer& a) { a.ChunkBytes = 700; a.PaceMs = 5; }) << qint64(5000)
                               << FetchOutcome::Done;
    QTest::newRow("redirected") << answer([](ServedAnswer& a) { a.Status = 302; a.Location = "/target"; })
                                << qint64(5000) << FetchOutcome::Done;
    // /file redirects to itself, and the fetch ends as Failed instead of following the redirect
    // forever.
    QTest::newRow("redirect loop") << answer([](ServedAnswer& a) { a.Status = 302; a.Location = "/file"; })
                                   << qint64(5000) << FetchOutcome::Failed;
    QTest::newRow("not found") << answer([](ServedAnswer& a) { a.Status = 404; }) << qint64(5000)
                               << FetchOutcome::Failed;
    // The 500 error body of 5000 bytes exceeds the limit of 100, yet the outcome is Failed rather
    // than TooLarge.
    QTest::newRow("error page beyond the limit") << answer([](ServedAnswer& a) { a.Status = 500; })
                                                 << qint64(100) << FetchOutcome::Failed;
    QTest::newRow("server error") << answer([](ServedAnswer& a) { a.Status = 500; }) << qint64(5000)
                                  << FetchOutcome::Failed;
    QTest::newRow("dropped") << answer([](ServedAnswer& a) { a.Drop = true; }) << qint64(5000)
                             << FetchOutcome::Failed;
    // The announced 6000 bytes never arrive, and the limit of 10000 rules out size as the reason
    // for the failure.
    QTest::newRow("shorter than announced") << answer([](ServedAnswer& a) { a.AnnouncedLength = 6000; })
                                            << qint64(10000) << FetchOutcome::Failed;
    // 5000 bytes against a limit of 4999 is TooLarge, whether the length is announced up front or
    // only counted as the bytes arrive.
    QTest::newRow("announced too large") << Serve(body) << qint64(4999) << FetchOutcome::TooLarge;
    QTest::newRow("too large, no length") << answer([](ServedAnswer& a) { a.AnnounceLength = false; })
                                          << qint64(4999) << FetchOutcome::TooLarge;
    QTest::newRow("silent server") << answer([](ServedAnswer& a) { a.SilentStall = true; }) << qint64(5000)
                                   << FetchOutcome::Failed;
    QTest::newRow("stall inside the body") << answer([](ServedAnswer& a) { a.StallAfter = 1000; }) << qint64(5000)
                                           << FetchOutcome::Failed;
    // A byte now and then never lets the no-data limit strike: the whole time is bounded too.
    QTest::newRow("trickle") << answer([](ServedAnswer& a) { a.ChunkBytes = 1; a.PaceMs = 20; }) << qint64(5000)
                             << FetchOutcome::Failed;
}

void UpdateTest::fetch()
{
    QFETCH(ServedAnswer, served);
    QFETCH(qint64, limit);
    QFETCH(FetchOutcome, outcome);
    Server->Answer("/file", served);
    // The redirect target serves TestImage(5000), which equals served.Body, so the Body comparison
    // below holds for the redirected row as well.
    Server->Answer("/target", Serve(TestImage(5000)));
    QNetworkAccessManager client;
    ConfigureUpdateClient(client);
    HttpFetch fetch(client);
    // The byte limit is the first field. Read as milliseconds, the other two fit the rows: a
    // trickle of one byte every 20 ms never leaves a 500 ms gap, but 5000 bytes would take about
    // 100 s, far past 3000.
    QCOMPARE(fetch.Run(QUrl(Server->Base() + QStringLiteral("file")), {limit, 500, 3000}), outcome);
    // Body is empty for every outcome except Done, so partial or rejected data is never handed on.
    QCOMPARE(fetch.Body(), outcome == FetchOutcome::Done ? served.Body : QByteArray());
}

void UpdateTest::stalledServerKeepsWindowResponsive()
{
    ServedAnswer stalled;
    stalled.SilentStall = true;
    Server->Answer("/omr/update.ini", stalled);
    QWidget page;
    auto* bar = new QProgressBar(&page);
    auto* animation = new BusyAnimation(&page);
    // The animation is hidden first, so seeing it shown later proves the update showed it.
    animation->hide();
    page.show();
    UpdateSettings settings;
    settings.Base = Server->Base();
    // The idle limit of 1500 ms ends the wait on the silent server. At one tick every 20 ms, that
    // leaves room for many more than the 5 ticks required.
    settings.IdleTimeoutMs = 1500;
    OnlineUpdate update(settings, bar, animation);
    QStringList messages;
    update.ShowMessage = [&](const QString& text, const QString&, QMessageBox::Icon) { messages.append(text); };

    // A timer of the window keeps firing while the transfer waits; the
    // animation shows and moves, and a second update asked for meanwhile is
    // refused.
    int ticks = 0;
    bool animationShown = false;
    QSet<int> framesSeen;
    bool secondRefused = false;
    QTimer clock;
    // The timer can only fire on this thread if ProcessUPfile runs the event loop while it waits,
    // so the tick count, the changing frames and the refused second call all prove that it does.
    connect(&clock, &QTimer::timeout, this, [&] {
        ++ticks;
        animationShown = animationShown || !animation->isHidden();
        if (animation->isVisible())
            framesSeen.insert(animation->Frame());
        QString path;
        // The second call is made from inside the first one, while the first is still downloading,
        // and must return false. The || stops any further calls once one has been refused.
        secondRefused
            = secondRefused || (update.IsDownloading() && !update.ProcessUPfile(QStringLiteral("1.08.02"), path));
    });
    clock.start(20);
    QString firmwarePath;
    QVERIFY(!update.ProcessUPfile(QStringLiteral("1.08.02"), firmwarePath));
    clock.stop();

    QVERIFY2(ticks > 5, qPrintable(QString::number(ticks)));
    QVERIFY(animationShown);
    QVERIFY2(framesSeen.size() > 2, qPrintable(QString::number(framesSeen.size())));
    QVERIFY(secondRefused);
    // Once the call returns, the animation is hidden and stopped again.
    QVERIFY(animation->isHidden());
    QVERIFY(!animation->Running());
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.front(), QStringLiteral("下載更新列表失敗，請檢查網絡聯接與防火牆設置!"));
    // The list was requested exactly once, and the image never.
    QCOMPARE(Server->Requests(), QList<QByteArray>{"/omr/update.ini"});
}

void UpdateTest::progressBar()
{
    // The loop runs once with the length announced and once without it.
    for (const bool announced : {true, false}) {
        ServedAnswer slow = Serve(TestImage(4000));
        slow.AnnounceLength = announced;
        slow.ChunkBytes = 500;
        slow.PaceMs = 20;
        Server->Answer("/slow", slow);
        QProgressBar bar;
        UpdateSettings settings;
        OnlineUpdate update(settings, &bar, nullptr);
        QList<int> values;
        bool busySeen = false;
        connect(&bar, &QProgressBar::valueChanged, this, [&](int value) { values.append(value); });
        QTimer watch;
        // Sampling every 5 ms catches a maximum of 0, which is QProgressBar's busy mode, during
        // the eight 500-byte chunks sent 20 ms apart.
        connect(&watch, &QTimer::timeout, this, [&] { busySeen = busySeen || bar.maximum() == 0; });
        watch.start(5);
        QByteArray body;
        // A limit equal to the body size, 4000 bytes, still ends as Done, so the limit is
        // inclusive.
        QCOMPARE(update.download(QUrl(Server->Base() + QStringLiteral("slow")), 4000, body), FetchOutcome::Done);
        QCOMPARE(body, slow.Body);
        QCOMPARE(bar.maximum(), 100);
        QCOMPARE(bar.value(), 100);
        // DownloadTotal reports the announced length, or 0 when none was sent.
        QCOMPARE(update.DownloadTotal(), announced ? 4000 : 0);
        // The bar goes into busy mode only when no length is known, and ends at 100 out of 100
        // either way.
        QCOMPARE(busySeen, !announced);
        if (announced) {
            // The bar climbs through intermediate values.
            QVERIFY2(std::is_sorted(values.begin(), values.end()), qPrintable(QString::number(values.size())));
            QVERIFY(std::any_of(values.begin(), values.end(), [](int v) { return v > 0 && v < 100; }));
        }
    }
}

void UpdateTest::reachability()
{
    // Listening on port 0 gets a free port, and closing it again leaves a port where connections
    // are refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = closed.serverPort();
    closed.close();
    const struct {
        QString Url;
        bool Reachable;
    } cases[] = {
        {Server->Base() + QStringLiteral("omr/update.ini"), true},
        {QStringLiteral("http://127.0.0.1:%1/omr/update.ini").arg(closedPort), false},
        {QString(), false},
    };
    for (const auto& one : cases) {
        ReachabilityTest test;
        QSignalSpy answered(&test, &ReachabilityTest::Answered);
        // Each case, even an empty URL, is expected to answer exactly once within the 5 s wait,
        // with true only for the running server.
        test.Start(QUrl(one.Url), 3000);
        QVERIFY(answered.wait(5000));
        QCOMPARE(answered.size(), 1);
        QCOMPARE(answered.front().front().toBool(), one.Reachable);
    }
    // When a URL gives no port, the scheme's default is used.
    QCOMPARE(UrlPort(QUrl(QStringLiteral("http://h/"))), quint16(80));
    QCOMPARE(UrlPort(QUrl(QStringLiteral("https://h/"))), quint16(443));
    QCOMPARE(UrlPort(QUrl(QStringLiteral("http://h:8080/"))), quint16(8080));
}

void UpdateTest::backgroundCheck()
{
    const QByteArray list = ListNaming("1.08.05");
    Server->Answer("/omr/update.ini", Serve(list));
    const QString listFile = ListFilePath(DownloadFolder());
    // A stale list offering 9.99.99 is written first, so the test can tell whether the check
    // removed it and saved the served list.
    QVERIFY(WriteFile(listFile, ListNaming("9.99.99")));
    UpdateSettings settings;
    settings.Base = Server->Base();
    OnlineUpdate update(settings, nullptr, nullptr);

    Down* check = update.StartBackgroundCheck();
    QVERIFY(check != nullptr);
    // The stale list is gone before the check can have fetched anything: the
    // server answers only when this thread runs its event loop.
    QVERIFY(!QFile::exists(listFile));
    QThread* resultThread = nullptr;
    // The handler records the thread it ran on. Completed must reach this test's thread.
    connect(check, &Down::Completed, this, [&] { resultThread = QThread::currentThread(); });
    QSignalSpy completed(check, &Down::Completed);
    QVERIFY(completed.wait(10000));
    QCOMPARE(completed.front().front().toBool(), true);
    QCOMPARE(resultThread, QThread::currentThread());
    QCOMPARE(ReadFile(listFile), list);
    // The saved list now offers 1.08.05. It is newer than 1.08.02 but not newer than itself.
    QVERIFY(update.SavedListOffersNewer(QStringLiteral("1.08.02")));
    QVERIFY(!update.SavedListOffersNewer(QStringLiteral("1.08.05")));
}

void UpdateTest::backgroundCheckFailures()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const QString closedBase = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
    closed.close();
    ServedAnswer failing;
    failing.Status = 500;
    ServedAnswer stalled;
    stalled.SilentStall = true;
    // The list is one byte over MaxListBytes.
    ServedAnswer oversized = Serve(QByteArray(MaxListBytes + 1, 'x'));
    const struct {
        const char* Name;
        bool Reachable;
        ServedAnswer Answer;
    } cases[] = {
        {"unreachable", false, {}},
        {"server error", true, failing},
        {"stalled", true, stalled},
        {"oversized list", true, oversized},
    };
    for (const auto& one : cases) {
        Server->Answer("/omr/update.ini", one.Answer);
        const QString listFile = ListFilePath(DownloadFolder());
        QVERIFY(WriteFile(listFile, ListNaming("9.99.99")));
        UpdateSettings settings;
        settings.Base = one.Reachable ? Server->Base() : closedBase;
        // The 300 ms idle limit keeps the stalled case short.
        settings.IdleTimeoutMs = 300;
        OnlineUpdate update(settings, nullptr, nullptr);
        Down* check = update.StartBackgroundCheck();
        QSignalSpy completed(check, &Down::Completed);
        QVERIFY2(completed.wait(10000), one.Name);
        QVERIFY2(!completed.front().front().toBool(), one.Name);
        // For each kind of failure, the stale list is removed and nothing replaces it, so no saved
        // list offers an update.
        QVERIFY2(!QFile::exists(listFile), one.Name);
        QVERIFY2(!update.SavedListOffersNewer(QStringLiteral("1.08.02")), one.Name);
    }
}

void UpdateTest::processUPfile_data()
{
    const QByteArray image = TestImage(1000);
    const QByteArray checksumLine = "Firmware_SHA256_1=" + Sha256Of(image).toLatin1() + "\r\n";
    ServedAnswer missing;
    missing.Status = 404;
    ServedAnswer shortened = Serve(image);
    // The server announces 2000 bytes but sends only 1000.
    shortened.AnnouncedLength = 2000;
    QTest::addColumn<QByteArray>("list");  // empty: the list is not served
    QTest::addColumn<ServedAnswer>("served");
    QTest::addColumn<QString>("reader");
    QTest::addColumn<bool>("downloaded");
    QTest::addColumn<QString>("message");  // empty: none
    QTest::addColumn<bool>("imageAsked");

    const QString listFailure = QStringLiteral("下載更新列表失敗，請檢查網絡聯接與防火牆設置!");
    const QString badVersion = QStringLiteral("更新列表中的固件版本無效，未下載固件!");
    QTest::newRow("newer") << ListNaming("1.08.05") << Serve(image) << "1.08.02" << true << "" << true;
    QTest::newRow("newer, checksum matches") << ListNaming("1.08.05", checksumLine) << Serve(image) << "1.08.02"
                                             << true << "" << true;
    QTest::newRow("same version") << ListNaming("1.08.05") << Serve(image) << "1.08.05" << false << "" << false;
    QTest::newRow("other leading digit") << ListNaming("1.08.05") << Serve(image) << "2.00.01" << false << ""
                                         << false;
    // No list is served. Only the list request is logged, and the list-failure message is
    // expected.
    QTest::newRow("list missing") << QByteArray() << Serve(image) << "1.08.02" << false << listFailure << false;
    // A missing or cut-short image returns false without showing a message.
    QTest::newRow("image missing") << ListNaming("1.08.05") << missing << "1.08.02" << false << "" << true;
    QTest::newRow("image cut short") << ListNaming("1.08.05") << shortened << "1.08.02" << false << "" << true;
    QTest::newRow("wrong checksum") << ListNaming("1.08.05", "Firmware_SHA256_1=" + Sha256Of("x").toLatin1())
                                    << Serve(image) << "1.08.02" << false
                                    << "下載的固件文件校驗碼(SHA-256)不符，未寫入OMR!" << true;
    QTest::newRow("empty image") << ListNaming("1.08.05") << Serve(QByteArray()) << "1.08.02" << false
                                 << "下載的固件文件是空的，未寫入OMR!" << true;
    // 262145 is one byte over the 262144-byte limit.
    QTest::newRow("image too large") << ListNaming("1.08.05") << Serve(TestImage(262145)) << "1.08.02" << false
                                     << "下載的固件文件超過262144字節，未寫入OMR!" << true;
    // An unacceptable version text stops the update before the image is requested.
    QTest::newRow("hostile version") << ListNaming("../../x") << Serve(image) << "1.08.02" << false << badVersion
                                     << false;
    QTest::newRow("newer number, unsafe text") << ListNaming("1.09.00/") << Serve(image) << "1.08.02" << false
                                               << badVersion << false;
    QTest::newRow("reader version unreadable") << ListNaming("1.08.05") << Serve(image) << "1.x8" << false
                                               << "OMR的固件版本無法識別，無法與更新列表比較!" << false;
}

void UpdateTest::processUPfile()
{
    QFETCH(QByteArray, list);
    QFETCH(ServedAnswer, served);
    QFETCH(QString, reader);
    QFETCH(bool, downloaded);
    QFETCH(QString, message);
    QFETCH(bool, imageAsked);
    if (!list.isEmpty())
        Server->Answer("/omr/update.ini", Serve(list));
    Server->Answer("/omr/1.08.05.bin", served);
    const QString folder = DownloadFolder();
    // This snapshot, compared with a second one after the run, finds every file the update
    // created.
    const QSet<QString> filesBefore = FilesBelowHome();

    QProgressBar bar;
    UpdateSettings settings;
    settings.Base = Server->Base();
    OnlineUpdate update(settings, &bar, nullptr);
    QStringList messages;
    QList<QMessageBox::Icon> icons;
    update.ShowMessage = [&](const QString& text, const QString& caption, QMessageBox::Icon icon) {
        // Every message is expected to carry the same caption.
        QCOMPARE(caption, QStringLiteral("提示"));
        messages.append(text);
        icons.append(icon);
    };
    QString firmwarePath = QStringLiteral("chosen.bin");
    QCOMPARE(update.ProcessUPfile(reader, firmwarePath), downloaded);

    QCOMPARE(messages.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(messages.front(), message);
        // The list-failure message is shown as Information, and every other message as Warning.
        QCOMPARE(icons.front(), message == QStringLiteral("下載更新列表失敗，請檢查網絡聯接與防火牆設置!")
                                    ? QMessageBox::Information
                                    : QMessageBox::Warning);
    }
    QCOMPARE(Server->Requests().contains("/omr/1.08.05.bin"), imageAsked);
    // At most the list and the image are requested, with no retries.
    QCOMPARE(Server->Requests().size(), imageAsked ? 2 : 1);
    const QString imageFile = ImageFilePath(folder, QStringLiteral("1.08.05"));
    // firmwarePath is set to the cache path as soon as the image is requested, even when that
    // download then fails. It is left untouched otherwise.
    QCOMPARE(firmwarePath, imageAsked ? imageFile : QStringLiteral("chosen.bin"));
    // The image file exists only when the download succeeded, so a failed image leaves nothing
    // behind.
    QCOMPARE(QFile::exists(imageFile), downloaded);
    if (downloaded)
        QCOMPARE(ReadFile(imageFile), served.Body);
    // Whatever the server sent, nothing was written outside the cache folder.
    for (const QString& file : FilesBelowHome() - filesBefore)
        QVERIFY2(file.startsWith(folder + QChar('/')), qPrintable(file));
}

// Creates the signer on the first call and returns null when its Start fails. The callers turn
// that null into a skipped test.
TestSigner* UpdateTest::Signer()
{
    if (!Signing) {
        Signing = std::make_unique<TestSigner>();
        if (!Signing->Start())
            return nullptr;
    }
    return Signing.get();
}

UpdateSettings UpdateTest::SignedSettings() const
{
    UpdateSettings settings;
    settings.Base = Server->Base();
    // The trusted key is parsed from the signer's key line, with an empty std::string as the
    // second argument.
    settings.Key = firmware::LoadTrustedKey(Signing->KeyLine().constData(), std::string());
    return settings;
}

void UpdateTest::signedProcessUPfile_data()
{
    if (!Signer())
        QSKIP("minisign is not installed");
    const QByteArray list = ListNaming("1.08.05");
    const QByteArray image = TestImage(1000);
    const QByteArray listSignature = Signer()->Sign(list);
    const QByteArray imageSignature = Signer()->Sign(image);
    QVERIFY(!listSignature.isEmpty() && !imageSignature.isEmpty());
    QByteArray altered = image;
    // Flipping one bit of byte 500 keeps the size the same but changes the content.
    altered[500] = static_cast<char>(altered[500] ^ 0x40);
    using Key = TestSigner::Key;

    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QByteArray>("listSignature");  // empty: not served
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QByteArray>("imageSignature");  // empty: not served
    QTest::addColumn<QString>("message");            // empty: none
    QTest::addColumn<QStringList>("cached");         // the files in the cache folder afterwards
    // After a full success, the cache holds the list, the image and the image's signature. The
    // list's signature is not among the cached files.
    const QStringList all{"1.08.05.bin", "1.08.05.bin.minisig", "update.ini"};
    const QStringList listOnly{"update.ini"};
    const QString listFailure = QStringLiteral("更新列表簽名檢查失敗(%1)，未下載固件!");
    const QString imageFailure = QStringLiteral("下載的固件文件簽名檢查失敗(%1)，未寫入OMR!");

    QTest::newRow("signed") << list << listSignature << image << imageSignature << "" << all;
    // The true argument asks for signatures in the legacy form, which must pass as well.
    QTest::newRow("legacy signatures") << list << Signer()->Sign(list, Key::Trusted, true) << image
                                       << Signer()->Sign(image, Key::Trusted, true) << "" << all;
    // When the list's signature fails, the cache is left empty, so even the list is not kept.
    QTest::newRow("list unsigned") << list << QByteArray() << image << imageSignature
                                   << listFailure.arg("缺少簽名文件") << QStringList();
    QTest::newRow("list altered") << ListNaming("1.08.06") << listSignature << image << imageSignature
                                  << listFailure.arg("簽名與文件內容不符") << QStringList();
    QTest::newRow("list signed by another key") << list << Signer()->Sign(list, Key::Other) << image
                                                << imageSignature << listFailure.arg("簽名密鑰不符")
                                                << QStringList();
    // When the image's signature fails, only the list remains, and the image and its signature are
    // both dropped.
    QTest::newRow("image unsigned") << list << listSignature << image << QByteArray()
                                    << imageFailure.arg("缺少簽名文件") << listOnly;
    QTest::newRow("image altered") << list << listSignature << altered << imageSignature
                                   << imageFailure.arg("簽名與文件內容不符") << listOnly;
    QTest::newRow("image signed by another key") << list << listSignature << image
                                                 << Signer()->Sign(image, Key::Other)
                                                 << imageFailure.arg("簽名密鑰不符") << listOnly;
    QTest::newRow("image signature cut short") << list << listSignature << image << CutShort(imageSignature)
                                               << imageFailure.arg("簽名文件格式錯誤") << listOnly;
    QTest::newRow("image signature padded") << list << listSignature << image << Padded(imageSignature)
                                            << imageFailure.arg("簽名文件格式錯誤") << listOnly;
    // 20000 extra '=' characters must be refused as a bad format rather than read in full.
    QTest::newRow("image signature oversized")
        << list << listSignature << image << imageSignature + QByteArray(20000, '=')
        << imageFailure.arg("簽名文件格式錯誤") << listOnly;
    QTest::newRow("trusted comment altered") << list << listSignature << image << CommentAltered(imageSignature)
                                             << imageFailure.arg("簽名的可信註釋不符") << listOnly;
}

void UpdateTest::signedProcessUPfile()
{
    QFETCH(QByteArray, list);
    QFETCH(QByteArray, listSignature);
    QFETCH(QByteArray, image);
    QFETCH(QByteArray, imageSignature);
    QFETCH(QString, message);
    QFETCH(QStringList, cached);
    ServedAnswer missing;
    missing.Status = 404;
    Server->Answer("/omr/update.ini", Serve(list));
    // An empty signature in a row is served as a 404.
    Server->Answer("/omr/update.ini.minisig", listSignature.isEmpty() ? missing : Serve(listSignature));
    Server->Answer("/omr/1.08.05.bin", Serve(image));
    Server->Answer("/omr/1.08.05.bin.minisig", imageSignature.isEmpty() ? missing : Serve(imageSignature));

    OnlineUpdate update(SignedSettings(), nullptr, nullptr);
    QStringList messages;
    update.ShowMessage = [&](const QString& text, const QString&, QMessageBox::Icon) { messages.append(text); };
    QString firmwarePath;
    // The call returns true exactly when no message is expected.
    QCOMPARE(update.ProcessUPfile(QStringLiteral("1.08.02"), firmwarePath), message.isEmpty());
    QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
    // Nothing that failed its signature was kept.
    QCOMPARE(QDir(DownloadFolder()).entryList(QDir::Files | QDir::Hidden), cached);
    const QString imageFile = ImageFilePath(DownloadFolder(), QStringLiteral("1.08.05"));
    if (message.isEmpty()) {
        QCOMPARE(ReadFile(imageFile), image);
        QCOMPARE(ReadFile(imageFile + QStringLiteral(".minisig")), imageSignature);
        // A success makes four requests in this order: the list, its signature, the image, and its
        // signature.
        QCOMPARE(Server->Requests(), (QList<QByteArray>{"/omr/update.ini", "/omr/update.ini.minisig",
                                                        "/omr/1.08.05.bin", "/omr/1.08.05.bin.minisig"}));
    }
}

void UpdateTest::signedBackgroundCheck()
{
    if (!Signer())
        QSKIP("minisign is not installed");
    const QByteArray list = ListNaming("1.08.05");
    const QByteArray signature = Signer()->Sign(list);
    const QByteArray other = Signer()->Sign(list, TestSigner::Key::Other);
    ServedAnswer missing;
    missing.Status = 404;
    const struct {
        const char* Name;
        QByteArray List;
        ServedAnswer Signature;
        bool Saved;
    } cases[] = {
        {"signed", list, Serve(signature), true},
        {"unsigned", list, missing, false},
        {"altered", ListNaming("1.08.06"), Serve(signature), false},
        {"another key", list, Serve(other), false},
        {"padded", list, Serve(Padded(signature)), false},
    };
    for (const auto& one : cases) {
        Server->Answer("/omr/update.ini", Serve(one.List));
        Server->Answer("/omr/update.ini.minisig", one.Signature);
        OnlineUpdate update(SignedSettings(), nullptr, nullptr);
        Down* check = update.StartBackgroundCheck();
        QVERIFY2(check, one.Name);
        QSignalSpy completed(check, &Down::Completed);
        QVERIFY2(completed.wait(10000), one.Name);
        QCOMPARE(completed.front().front().toBool(), one.Saved);
        // When the list is not saved, the file reads empty, which covers both an absent file and
        // an empty one.
        QCOMPARE(ReadFile(ListFilePath(DownloadFolder())), one.Saved ? one.List : QByteArray());
    }
}

void UpdateTest::unusableKeyAndAutoUpdateOff()
{
    Server->Answer("/omr/update.ini", Serve(ListNaming("1.08.05")));
    Server->Answer("/omr/1.08.05.bin", Serve(TestImage(100)));
    UpdateSettings settings;
    settings.Base = Server->Base();
    // "RWnot a key" cannot be parsed and leaves the key in the Broken state.
    settings.Key = firmware::LoadTrustedKey("RWnot a key", std::string());
    QCOMPARE(settings.Key.Status, firmware::TrustedKey::State::Broken);

    // An unusable key: no background check, and the update button is refused
    // before anything is fetched.
    {
        OnlineUpdate update(settings, nullptr, nullptr);
        QList<QMessageBox::Icon> icons;
        QStringList messages;
        update.ShowMessage = [&](const QString& text, const QString&, QMessageBox::Icon icon) {
            messages.append(text);
            icons.append(icon);
        };
        QVERIFY(!update.StartBackgroundCheck());
        QString firmwarePath;
        QVERIFY(!update.ProcessUPfile(QStringLiteral("1.08.02"), firmwarePath));
        // The message ends with the key parser's reason in parentheses and is shown as Critical.
        QCOMPARE(messages, QStringList{QStringLiteral("更新密鑰無法讀取或解析，拒絕所有固件更新! "
                                                      "(MARKBENCH_UPDATE_PUBKEY: the key is not base64 of 42 bytes)")});
        QCOMPARE(icons, QList<QMessageBox::Icon>{QMessageBox::Critical});
        // The refusal comes before any request reaches the server.
        QCOMPARE(Server->Requests(), QList<QByteArray>{});
    }

    // The automatic update off: no background check, the button still works.
    qputenv("MARKBENCH_AUTO_UPDATE", "0");
    // FromEnvironment reads MARKBENCH_AUTO_UPDATE. "0" turns the automatic check off, and with the
    // variable unset it is on again.
    settings = UpdateSettings::FromEnvironment();
    qunsetenv("MARKBENCH_AUTO_UPDATE");
    QVERIFY(!settings.AutoUpdate);
    QVERIFY(UpdateSettings::FromEnvironment().AutoUpdate);
    // Base is set after FromEnvironment, so it points at the loopback server.
    settings.Base = Server->Base();
    OnlineUpdate update(settings, nullptr, nullptr);
    QVERIFY(!update.StartBackgroundCheck());
    QString firmwarePath;
    // The manual path still downloads the 100-byte 1.08.05 image for a reader at 1.08.02.
    QVERIFY(update.ProcessUPfile(QStringLiteral("1.08.02"), firmwarePath));
}

// Creates the application object the widget tests need and runs the private slots. The moc include
// is needed because UpdateTest is declared in this file.
QTEST_MAIN(UpdateTest)
#include "tst_update.moc"
