// The page "固件升級" against the virtual reader over USB: the chunk commands
// it sends, backups, an update followed by a backup, and every refusal. Each
// function runs in a process of its own (see CMakeLists.txt).
#include "Page7Firmware.h"
#include "TestEnvironment.h"
#include "TestSigner.h"
#include "transfer_rules.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <random>

namespace {
// Builds a repeatable pseudo-random image: the seed fixes the mt19937 sequence, and each byte
// keeps the low eight bits of one draw. Images of three bytes or more start with a zero byte and a
// '/', so the chunk checks see both bytes carried as data.
QByteArray TestImage(qsizetype size, unsigned seed)
{
    std::mt19937 generator(seed);
    QByteArray image(size, '\0');
    for (char& byte : image)
        byte = static_cast<char>(generator());
    if (size > 2) {
        image[0] = '\0';  // zero bytes and '/' travel like any other
        image[1] = '/';
    }
    return image;
}

// Opening with WriteOnly truncates an existing file. The result is true only when every byte was
// written, so QVERIFY(WriteFile(...)) fails on a short write.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An unreadable or missing file gives an empty array, which never equals a non-empty expected
// image.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Texts the page shows. Done ends a successful update. LinkLost is expected both for a NO answer
// to a chunk and for a backup over the serial line.
const QString Done = QStringLiteral("寫入固件文件完成!");
const QString LinkLost = QStringLiteral("通迅錯，未聯機， 請檢查數據線與電源線!");
}

// Qt Test runs each private slot as a test function, and a slot ending in _data supplies the rows
// for the slot of the same name.
class FirmwareTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void chunkCommands_data();
    void chunkCommands();
    void backupOf190Bytes();
    void updateThenBackupIdentical();
    void imageFilesRefused_data();
    void imageFilesRefused();
    void readerDoesNotTakeImage_data();
    void readerDoesNotTakeImage();
    void programmingModeRefused_data();
    void programmingModeRefused();
    void backupFailures_data();
    void backupFailures();
    void backupProgressStopsAt100();
    void signedLocalFile_data();
    void signedLocalFile();

private:
    // Starts the reader (USB unless told) and the window; the page's file
    // dialogs answer with the given paths.
    bool Start(const QStringList& readerArguments, Omrsim::Link link = Omrsim::Link::Usb);
    // Sets ChosenImage before the two clicks, because the ChooseImageFile hook installed by Start
    // reads it when called. Returns the bench's message texts after both clicks.
    QString Update(const QString& imagePath);
    // The ChooseBackupFile hook answers with ChosenBackup and stores the name the page proposed in
    // ProposedBackup.
    void Backup(const QString& path);
    QList<QByteArray> ProgrammingCommands() const;

    // One temporary folder per test process holds the images, signatures and backups. Each Start
    // replaces Reader and Bench, and cleanup releases them.
    QTemporaryDir Folder;
    std::unique_ptr<Omrsim> Reader;
    std::unique_ptr<RecordingWorkbench> Bench;
    // The file-dialog hooks read these when the page asks, so tests may set them after Start.
    QString ChosenImage;
    QString ChosenBackup;
    QString ProposedBackup;
};

void FirmwareTest::init()
{
    // Runs before each test function, so the skip applies to all of them.
    if (!OmrsimAvailable())
        QSKIP("omrsim is not built");
}

void FirmwareTest::cleanup()
{
    // Releases the window first and the reader after it; the next Start builds both again.
    Bench.reset();
    Reader.reset();
}

// If the reader fails to start, its error is logged and false is returned, so the caller's QVERIFY
// fails with the reason in the log. The hooks capture this and read the fields at call time.
// Messages and commands from start-up are discarded, so later comparisons see only what the test
// triggers.
bool FirmwareTest::Start(const QStringList& readerArguments, Omrsim::Link link)
{
    Reader = std::make_unique<Omrsim>();
    if (!Reader->Start(link, readerArguments)) {
        qWarning("%s", qPrintable(Reader->Error()));
        return false;
    }
    Bench = std::make_unique<RecordingWorkbench>();
    if (!Bench->Start())
        return false;
    auto* page = Bench->Page<Page7Firmware>();
    page->ChooseImageFile = [this] { return ChosenImage; };
    page->ChooseBackupFile = [this](const QString& proposed) {
        ProposedBackup = proposed;
        return ChosenBackup;
    };
    Bench->Messages.clear();
    Bench->TakeCommands();
    return true;
}

QString FirmwareTest::Update(const QString& imagePath)
{
    ChosenImage = imagePath;
    Bench->Find<QPushButton>("RzBitBtn2")->click();
    Bench->Find<QPushButton>("RzButton12")->click();
    return Bench->MessageTexts();
}

void FirmwareTest::Backup(const QString& path)
{
    ChosenBackup = path;
    Bench->Find<QPushButton>("RzButton11")->click();
}

// The commands of the last transfer from "PRO/" on.
QList<QByteArray> FirmwareTest::ProgrammingCommands() const
{
    // indexOf finds the first "PRO/" recorded. When no "PRO/" was sent, as after a refused image,
    // the result is empty.
    const qsizetype from = Bench->Commands.indexOf("PRO/");
    return from < 0 ? QList<QByteArray>{} : Bench->Commands.mid(from);
}

void FirmwareTest::chunkCommands_data()
{
    QTest::addColumn<int>("size");
    // Sizes 57, 58 and 59 sit around the 58 data bytes of a full chunk, and 116 is exactly two
    // full chunks. 262144 is the largest image the page accepts.
    for (int size : {57, 58, 59, 116, 262144})
        QTest::newRow(qPrintable(QString::number(size))) << size;
}

void FirmwareTest::chunkCommands()
{
    QFETCH(int, size);
    QVERIFY(Start({}));
    // Seeding with the size gives each row a different image.
    const QByteArray image = TestImage(size, static_cast<unsigned>(size));
    const QString path = Folder.filePath(QStringLiteral("new.bin"));
    QVERIFY(WriteFile(path, image));
    QCOMPARE(Update(path), Done.toUtf8());
    QCOMPARE(Bench->Messages[0].Caption, QStringLiteral("提示"));
    QCOMPARE(Bench->Messages[0].Icon, QMessageBox::Information);
    // No override cursor may remain once the update is over.
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QCOMPARE(Bench->Find<QProgressBar>("RzProgressBar1")->value(), 100);
    QCOMPARE(Bench->Page<Page7Firmware>()->FirmwarePath, path);

    const QList<QByteArray> sent = ProgrammingCommands();
    // Every image ends with a final chunk, even when its size divides by 58. For 116 bytes, 116 /
    // 58 + 1 = 3 chunks, and the last carries no data. For 262144 bytes there are 4520 chunks, and
    // the last carries 262144 % 58 = 42 bytes.
    const qsizetype chunks = size / 58 + 1;
    QCOMPARE(sent.size(), 2 + chunks);
    QCOMPARE(sent[0], QByteArray("PRO/"));
    QCOMPARE(sent[1], QByteArray("WC S/"));
    QByteArray carried;
    for (qsizetype i = 0; i < chunks; ++i) {
        const QByteArray& chunk = sent[2 + i];
        const bool last = i + 1 == chunks;
        // A chunk is "WC 1" (or "WC 2" for the last), one count byte, the data and '/'. A full
        // chunk counts 58 and is 64 bytes long. The last chunk counts its data plus one, so a
        // 59-byte image ends in a chunk counting 2 that holds one data byte.
        const qsizetype data = last ? size % 58 : 58;
        QCOMPARE(chunk.left(4), last ? QByteArray("WC 2") : QByteArray("WC 1"));
        QCOMPARE(static_cast<unsigned char>(chunk[4]), static_cast<unsigned char>(last ? data + 1 : 58));
        QCOMPARE(chunk.size(), 5 + data + 1);
        QCOMPARE(chunk.back(), '/');
        // Joined together, the data parts must give the image back byte for byte, including the
        // leading zero and '/'.
        carried += chunk.mid(5, data);
    }
    QCOMPARE(carried, image);
}

void FirmwareTest::backupOf190Bytes()
{
    // The reader starts out holding this 190-byte image, so the backup has a known content to
    // compare against.
    const QString source = Folder.filePath(QStringLiteral("reader.bin"));
    const QByteArray image = TestImage(190, 1);
    QVERIFY(WriteFile(source, image));
    QVERIFY(Start({"--firmware", source}));
    const QString saved = Folder.filePath(QStringLiteral("saved.bin"));
    Backup(saved);
    QCOMPARE(Bench->MessageTexts(), QStringLiteral("備份固件文件完成!").toUtf8());
    QCOMPARE(ReadFile(saved), image);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    // The version text names the file; 190 of 64 KiB is 0 %.
    QCOMPARE(ProposedBackup, Bench->Find<QLineEdit>("Edit2")->text() + QStringLiteral(".bin"));
    QCOMPARE(Bench->Find<QProgressBar>("RzProgressBar1")->value(), 0);
    // Four blocks are requested: "RC 1/" before the first and "RC 2/" before each of the others.
    // Each request is followed by the same ShortReadBack(100) entry.
    const QByteArray block = ShortReadBack(100);
    QCOMPARE(Bench->TakeCommands(), (QList<QByteArray>{"R m/", "RC 1/", block, "RC 2/", block, "RC 2/", block, "RC 2/",
                                                       block}));
}

void FirmwareTest::updateThenBackupIdentical()
{
    QVERIFY(Start({}));
    const QString path = Folder.filePath(QStringLiteral("new.bin"));
    const QByteArray image = TestImage(5000, 7);
    QVERIFY(WriteFile(path, image));
    QCOMPARE(Update(path), Done.toUtf8());
    Bench->Messages.clear();
    const QString saved = Folder.filePath(QStringLiteral("saved.bin"));
    // The saved file first holds other text, so the comparison shows the backup replaces an
    // existing file rather than keeping or appending to it.
    QVERIFY(WriteFile(saved, "an older file"));
    Backup(saved);
    QCOMPARE(Bench->MessageTexts(), QStringLiteral("備份固件文件完成!").toUtf8());
    QCOMPARE(ReadFile(saved), image);
}

void FirmwareTest::imageFilesRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("message");
    // Sizes 0 and 300000 are written as files, while -1 leaves the file absent. The message is a
    // prefix that the page completes with the path.
    QTest::newRow("empty") << "empty.bin" << 0 << "固件文件是空的, 未寫入: ";
    QTest::newRow("300000 bytes") << "big.bin" << 300000 << "固件文件超過 262144 字節, 未寫入: ";
    QTest::newRow("missing") << "missing.bin" << -1 << "無法讀取固件文件: ";
}

void FirmwareTest::imageFilesRefused()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(QString, message);
    QVERIFY(Start({}));
    const QString path = Folder.filePath(name);
    if (size >= 0)
        QVERIFY(WriteFile(path, TestImage(size, 3)));
    Update(path);
    QCOMPARE(Bench->Messages.size(), 1);
    QCOMPARE(Bench->Messages[0].Text, message + path);
    QCOMPARE(Bench->Messages[0].Icon, QMessageBox::Warning);
    // Start already took the start-up commands, so an empty list means the page sent nothing at
    // all for this update.
    QVERIFY2(Bench->TakeCommands().isEmpty(), "nothing may reach the reader");
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void FirmwareTest::readerDoesNotTakeImage_data()
{
    // 116 bytes: two full chunks and a final one carrying only '/'.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    // Each row's fault goes to the reader as --chunk-answer. The expected message quotes the
    // reader's reply for GO and OK, while a NO ends in the lost-link text.
    QTest::newRow("GO to the final chunk") << "3:F" << "OMR未接受固件文件, 寫入固件文件失敗! (回覆: GO)";
    QTest::newRow("OK to a full chunk") << "2:O" << "OMR未接受固件文件, 寫入固件文件失敗! (回覆: OK)";
    QTest::newRow("NO") << "2:N" << LinkLost;
}

void FirmwareTest::readerDoesNotTakeImage()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    const QString original = Folder.filePath(QStringLiteral("reader.bin"));
    // A 300-byte image with its own seed, so the later backup tells the old content apart from the
    // 116-byte new one.
    const QByteArray before = TestImage(300, 2);
    QVERIFY(WriteFile(original, before));
    QVERIFY(Start({"--chunk-answer", fault, "--firmware", original}));
    const QString path = Folder.filePath(QStringLiteral("new.bin"));
    QVERIFY(WriteFile(path, TestImage(116, 5)));
    QCOMPARE(Update(path), message.toUtf8());
    QCOMPARE(Bench->Messages[0].Icon, QMessageBox::Warning);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    // The reader still holds its old image.
    Bench->Messages.clear();
    const QString saved = Folder.filePath(QStringLiteral("saved.bin"));
    Backup(saved);
    QCOMPARE(ReadFile(saved), before);
}

void FirmwareTest::programmingModeRefused_data()
{
    QTest::addColumn<QString>("silentAfter");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QList<QByteArray>>("sent");
    // In the first row the page stops once "PRO/" goes unanswered. In the second, "PRO/" is
    // answered and the unanswered "WC S/" is the last command. Each case has its own message.
    // Start took the start-up commands, so each list begins at the update's "R m/".
    QTest::newRow("PRO/") << "7" << "進入編程模式失敗!" << QList<QByteArray>{"R m/", "PRO/"};
    QTest::newRow("WC S/") << "8" << "開啟編程模式錯, 請檢查數據線與電源線!"
                           << QList<QByteArray>{"R m/", "PRO/", "WC S/"};
}

void FirmwareTest::programmingModeRefused()
{
    QFETCH(QString, silentAfter);
    QFETCH(QString, message);
    QFETCH(QList<QByteArray>, sent);
    // A serial reader that calls itself a USB one, falling silent after the
    // frames of start-up, the update's online probe and, in the second case,
    // "PRO/".
    QVERIFY(Start({"--model", "OMR48-T1-U", "--silent-after", silentAfter}, Omrsim::Link::Serial));
    const QString path = Folder.filePath(QStringLiteral("new.bin"));
    QVERIFY(WriteFile(path, TestImage(116, 5)));
    QCOMPARE(Update(path), message.toUtf8());
    QCOMPARE(Bench->TakeCommands(), sent);
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void FirmwareTest::backupFailures_data()
{
    QTest::addColumn<bool>("serial");
    QTest::addColumn<bool>("folderMissing");
    QTest::addColumn<QString>("message");
    // The serial row expects the lost-link text. The other row writes into a folder that does not
    // exist, so opening the backup file fails.
    QTest::newRow("serial reader") << true << false << LinkLost;
    QTest::newRow("file cannot be written") << false << true << "無法寫入備份文件: ";
}

void FirmwareTest::backupFailures()
{
    QFETCH(bool, serial);
    QFETCH(bool, folderMissing);
    QFETCH(QString, message);
    // A serial reader that calls itself a USB one: the page offers the
    // backup, and the reader sends no blocks on that line.
    const QStringList arguments = serial ? QStringList{"--model", "OMR48-T1-U"} : QStringList{};
    QVERIFY(Start(arguments, serial ? Omrsim::Link::Serial : Omrsim::Link::Usb));
    const QString saved = Folder.filePath(folderMissing ? QStringLiteral("no-folder/saved.bin") : QStringLiteral("saved.bin"));
    Backup(saved);
    QCOMPARE(Bench->Messages.size(), 1);
    // Only the row's prefix is checked; the full text is printed when it differs.
    QVERIFY2(Bench->Messages[0].Text.startsWith(message), qPrintable(Bench->Messages[0].Text));
    QVERIFY(!QFile::exists(saved));
    // No file of any kind is left in Folder after the failure. entryList counts only files, so the
    // absent subfolder plays no part.
    QCOMPARE(QDir(Folder.path()).entryList(QDir::Files), QStringList{});
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void FirmwareTest::backupProgressStopsAt100()
{
    const QString source = Folder.filePath(QStringLiteral("reader.bin"));
    // 70000 of 64 KiB is 106 %, yet the bar must end at exactly 100.
    const QByteArray image = TestImage(70000, 4);  // more than 64 KiB
    QVERIFY(WriteFile(source, image));
    QVERIFY(Start({"--firmware", source}));
    const QString saved = Folder.filePath(QStringLiteral("saved.bin"));
    Backup(saved);
    QCOMPARE(ReadFile(saved), image);
    QCOMPARE(Bench->Find<QProgressBar>("RzProgressBar1")->value(), 100);
}

void FirmwareTest::signedLocalFile_data()
{
    // Each refusal keeps a %1 for the file. For example, failed.arg("缺少簽名文件", "%1") gives
    // "固件文件簽名檢查失敗(缺少簽名文件), 未寫入: %1", and the test fills it with the path.
    QTest::addColumn<QString>("message");  // %1: the file; empty: written
    const QString failed = QStringLiteral("固件文件簽名檢查失敗(%1), 未寫入: %2");
    QTest::newRow("signed") << "";
    QTest::newRow("legacy signature") << "";
    QTest::newRow("unsigned") << failed.arg("缺少簽名文件", "%1");
    QTest::newRow("another key") << failed.arg("簽名密鑰不符", "%1");
    QTest::newRow("altered after signing") << failed.arg("簽名與文件內容不符", "%1");
    QTest::newRow("signature cut short") << failed.arg("簽名文件格式錯誤", "%1");
    QTest::newRow("signature padded") << failed.arg("簽名文件格式錯誤", "%1");
    QTest::newRow("key with a wrong id") << failed.arg("簽名密鑰不符", "%1");
    // This row's text names the environment variable and the expected key form instead of a file.
    QTest::newRow("key unreadable") << "更新密鑰無法讀取或解析，拒絕所有固件更新! "
                                       "(MARKBENCH_UPDATE_PUBKEY: the key is not base64 of 42 bytes)";
}

void FirmwareTest::signedLocalFile()
{
    QFETCH(QString, message);
    // The row's tag selects the set-up below, so the tags and the comparisons must match exactly.
    const QString row = QString::fromLatin1(QTest::currentDataTag());
    TestSigner signer;
    if (!signer.Start())
        QSKIP("minisign is not installed");
    const QString path = Folder.filePath(QStringLiteral("new.bin"));
    const QString signature = path + QStringLiteral(".minisig");
    const QByteArray image = TestImage(600, 5);
    QVERIFY(WriteFile(path, image));
    // Every row except "unsigned" signs the image: with the other key for "another key", and in
    // the legacy form for "legacy signature".
    if (row != "unsigned")
        QVERIFY(signer.SignFile(path, row == "another key" ? TestSigner::Key::Other : TestSigner::Key::Trusted,
                                row == "legacy signature"));
    // Replacing the image after signing leaves the signature covering the old content.
    if (row == "altered after signing")
        QVERIFY(WriteFile(path, TestImage(600, 6)));
    // The cut-short and padded rows change only the signature file, not the image.
    if (row == "signature cut short")
        QVERIFY(WriteFile(signature, CutShort(ReadFile(signature))));
    if (row == "signature padded")
        QVERIFY(WriteFile(signature, Padded(ReadFile(signature))));
    // The trusted key line is the default, and two rows replace it. The variable is set before
    // Start, so the window starts with it in place.
    QByteArray key = signer.KeyLine();
    if (row == "key with a wrong id")
        key = signer.KeyLineWithOtherId();
    if (row == "key unreadable")
        key = "RWnot a key";
    qputenv("MARKBENCH_UPDATE_PUBKEY", key);
    QVERIFY(Start({}));

    Update(path);
    if (message.isEmpty()) {
        QCOMPARE(Bench->MessageTexts(), Done.toUtf8());
        // 600 bytes give 2 + 600 / 58 + 1 = 13 commands: "PRO/", "WC S/", ten full chunks and a
        // last one with 20 bytes.
        QCOMPARE(ProgrammingCommands().size(), 2 + 600 / 58 + 1);
        return;
    }
    QCOMPARE(Bench->Messages.size(), 1);
    QCOMPARE(Bench->Messages[0].Text, message.arg(path));
    QVERIFY2(Bench->TakeCommands().isEmpty(), "nothing may reach the reader");
}

QTEST_MAIN(FirmwareTest)
#include "tst_firmware.moc"
