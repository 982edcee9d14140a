// The online update in the window, against the virtual reader and a loopback
// HTTP server: the background check at start-up and the automatic update of
// a USB reader, and the update button with "使用Internet查找最新固件".
// Each function runs in a process of its own (see CMakeLists.txt).
#include "LoopbackHttpServer.h"
#include "Down.h"
#include "Page7Firmware.h"
#include "TestEnvironment.h"
#include "TestSigner.h"
#include "UpdateLocations.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Fills the image with the byte (i × 13 + 5) & 0xFF, so the contents are the same on every run and
// differ from byte to byte. For example, byte 0 is 5, byte 1 is 18, and byte 20 is 265 & 0xFF = 9.
// Because 13 is odd, the pattern repeats only every 256 bytes, so a shifted or cut copy fails the
// comparisons.
QByteArray TestImage(int size)
{
    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i)
        image[i] = static_cast<char>((i * 13 + 5) & 0xFF);
    return image;
}

// Builds the update list as served, with CRLF line ends. For version "1.08.05" it reads
// "[Version]", then "Firmware_Version1=1.08.05", then "Firmware_SHA256_1=" followed by the 64 hex
// digits of the image's hash.
QByteArray ListOffering(const QByteArray& version, const QByteArray& sha256)
{
    return "[Version]\r\nFirmware_Version1=" + version + "\r\nFirmware_SHA256_1=" + sha256 + "\r\n";
}

// Lower-case hex, 64 characters long, in the form the list carries it.
QByteArray Sha256Of(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A file that is missing or cannot be opened reads as empty. Comparing the result with a non-empty
// image then fails instead of throwing.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Only the status is set, to 404. The tests use it for a missing list, a missing image, and to
// keep the automatic update from starting.
ServedAnswer NotFound()
{
    ServedAnswer answer;
    answer.Status = 404;
    return answer;
}

// The server answers by these paths, and Requests() reports them in the order they were asked. The
// image path carries the version that the lists below offer.
const QByteArray ListPath = "/omr/update.ini";
const QByteArray ImagePath = "/omr/1.08.05.bin";
// Each signature sits at the path of the file it signs with ".minisig" appended.
const QByteArray ListSignaturePath = "/omr/update.ini.minisig";
const QByteArray ImageSignaturePath = "/omr/1.08.05.bin.minisig";
// The one message that the tests treat as a finished update. It is both the expected text and the
// test that decides whether the firmware is read back.
const QString Written = QStringLiteral("寫入固件文件完成!");

// An empty body stands for "not served", matching the empty signatures of SignedOffer.
ServedAnswer ServeOrNot(const QByteArray& body)
{
    return body.isEmpty() ? NotFound() : Serve(body);
}

} // namespace

// Folder and Server live for the whole test object. Reader and Bench are made anew by each test
// and dropped in cleanup().
class OnlineUpdateTest : public QObject {
    Q_OBJECT
private slots:
    // Skips every test when the simulator is missing. The server base goes into the environment
    // before any test creates its window.
    void init();
    void cleanup();
    void automaticUpdateAtStartup();
    void startupWithoutUpdate_data();
    void startupWithoutUpdate();
    void checkBoxDisablesFileChoice();
    void updateButtonRefusals_data();
    void updateButtonRefusals();
    void signedUpdateAtStartup_data();
    void signedUpdateAtStartup();
    void signedUpdateButton_data();
    void signedUpdateButton();
    void unusableKeyRefusesEverything();
    void automaticUpdateOff();

private:
    // Starts the reader with the given firmware version and the window, and
    // waits until the background check's completion step has run. beforeShow
    // runs once the window exists.
    bool Start(Omrsim::Link link, const QString& readerVersion, const std::function<void()>& beforeShow = {});
    QByteArray Backup();

    QTemporaryDir Folder;
    LoopbackHttpServer Server;
    std::unique_ptr<Omrsim> Reader;
    std::unique_ptr<RecordingWorkbench> Bench;
};

void OnlineUpdateTest::init()
{
    if (!OmrsimAvailable())
        QSKIP("omrsim is not built");
    QVERIFY(Server.Start());
    qputenv("MARKBENCH_UPDATE_BASE", Server.Base().toUtf8());
}

void OnlineUpdateTest::cleanup()
{
    // The window goes first, so it is torn down while the simulated reader still runs.
    Bench.reset();
    Reader.reset();
}

bool OnlineUpdateTest::Start(Omrsim::Link link, const QString& readerVersion, const std::function<void()>& beforeShow)
{
    Reader = std::make_unique<Omrsim>();
    // The simulator reports the given version, which decides whether an update counts as newer.
    if (!Reader->Start(link, {QStringLiteral("--firmware-version"), readerVersion})) {
        qWarning("%s", qPrintable(Reader->Error()));
        return false;
    }
    // The window object exists before beforeShow runs, but it is not started yet. Connections made
    // there therefore see every page change from the start.
    Bench = std::make_unique<RecordingWorkbench>();
    if (beforeShow)
        beforeShow();
    // The spy is made before Start(), so a completion signal sent during Start() itself is not
    // missed.
    QSignalSpy checked(Bench->Form.get(), &TForm1::UpdateCheckFinished);
    if (!Bench->Start())
        return false;
    // No wait is needed when the signal already came. Otherwise it waits up to 60000 ms and
    // returns false on timeout.
    return !checked.isEmpty() || checked.wait(60000);
}

QByteArray OnlineUpdateTest::Backup()
{
    // The bytes come from the reader, not from the download folder. A match therefore shows what
    // was written to the reader.
    const QString path = Folder.filePath(QStringLiteral("backup.bin"));
    // The file dialog is replaced by a fixed path, and its argument is ignored.
    Bench->Page<Page7Firmware>()->ChooseBackupFile = [path](const QString&) { return path; };
    // Relies on the backup being finished when click() returns, since the file is read straight
    // after.
    Bench->Find<QPushButton>("RzButton11")->click();
    return ReadFile(path);
}

void OnlineUpdateTest::automaticUpdateAtStartup()
{
    // A USB reader at 1.08.02 and a list offering 1.08.05 with the right hash, which is the case
    // where the update runs by itself.
    const QByteArray image = TestImage(5000);
    Server.Answer(ListPath, Serve(ListOffering("1.08.05", Sha256Of(image))));
    Server.Answer(ImagePath, Serve(image));
    QList<int> pagesShown;
    QVERIFY(Start(Omrsim::Link::Usb, QStringLiteral("1.08.02"), [&] {
        // Records every tab index the window switches to from start-up on.
        connect(Bench->Find<QTabWidget>("RzPageControl1"), &QTabWidget::currentChanged, this,
                [&](int index) { pagesShown.append(index); });
    }));

    // "固件升級" came up, the update ran with the downloaded image, and the
    // first page is back.
    QCOMPARE(Bench->MessageTexts(), QStringLiteral("寫入固件文件完成!").toUtf8());
    // The firmware page (index 7) was shown, then the first page again.
    QCOMPARE(pagesShown, (QList<int>{7, 0}));
    QVERIFY(Bench->Commands.contains("PRO/"));
    // The list is asked for twice before the image is fetched.
    QCOMPARE(Server.Requests(), (QList<QByteArray>{ListPath, ListPath, ImagePath}));
    // After the automatic update the internet check box is off, and the local file field is usable
    // again.
    QVERIFY(!Bench->Find<QCheckBox>("RzCheckBox4")->isChecked());
    QVERIFY(Bench->Find<QLineEdit>("Edit11")->isEnabled());
    // The downloaded image is kept in the download folder under its version.
    QCOMPARE(ReadFile(ImageFilePath(DownloadFolder(), QStringLiteral("1.08.05"))), image);

    QCOMPARE(Backup(), image);
}

void OnlineUpdateTest::startupWithoutUpdate_data()
{
    // Each row is a case where the check must stop after the list: a serial link, the version
    // already on the reader, a reader on another leading digit, or a 404 list.
    QTest::addColumn<bool>("usb");
    QTest::addColumn<QString>("readerVersion");
    QTest::addColumn<bool>("listServed");
    QTest::newRow("serial reader") << false << "1.08.02" << true;
    QTest::newRow("same version") << true << "1.08.05" << true;
    QTest::newRow("other leading digit") << true << "2.00.01" << true;
    QTest::newRow("list missing") << true << "1.08.02" << false;
}

void OnlineUpdateTest::startupWithoutUpdate()
{
    QFETCH(bool, usb);
    QFETCH(QString, readerVersion);
    QFETCH(bool, listServed);
    const QByteArray image = TestImage(1000);
    Server.Answer(ListPath, listServed ? Serve(ListOffering("1.08.05", Sha256Of(image))) : NotFound());
    Server.Answer(ImagePath, Serve(image));
    QVERIFY(Start(usb ? Omrsim::Link::Usb : Omrsim::Link::Serial, readerVersion));
    // The list was fetched, and then nothing: no image, no message, no write.
    QCOMPARE(Server.Requests(), QList<QByteArray>{ListPath});
    QVERIFY2(Bench->Messages.isEmpty(), Bench->MessageTexts().constData());
    QVERIFY(!Bench->Commands.contains("PRO/"));
    QCOMPARE(Bench->Find<QTabWidget>("RzPageControl1")->currentIndex(), 0);
}

void OnlineUpdateTest::checkBoxDisablesFileChoice()
{
    // No reader is needed, since only the enabling of the file controls is checked.
    UseNoReader();
    RecordingWorkbench bench;
    QVERIFY(bench.Start());
    auto* box = bench.Find<QCheckBox>("RzCheckBox4");
    auto* edit = bench.Find<QLineEdit>("Edit11");
    auto* browse = bench.Find<QPushButton>("RzBitBtn2");
    QVERIFY(edit->isEnabled() && browse->isEnabled());
    // Ticking the box disables both the file field and the browse button. The second click
    // restores both.
    box->click();
    QVERIFY(!edit->isEnabled() && !browse->isEnabled());
    box->click();
    QVERIFY(edit->isEnabled() && browse->isEnabled());
}

void OnlineUpdateTest::updateButtonRefusals_data()
{
    const QByteArray image = TestImage(1000);
    QTest::addColumn<ServedAnswer>("list");
    QTest::addColumn<ServedAnswer>("served");
    QTest::addColumn<QString>("message");  // empty: none
    QTest::addColumn<bool>("imageAsked");
    // The list offers the reader's own version: no message and no image request.
    QTest::newRow("no newer firmware") << Serve(ListOffering("1.08.02", Sha256Of(image))) << Serve(image) << ""
                                       << false;
    QTest::newRow("list missing") << NotFound() << Serve(image)
                                  << "下載更新列表失敗，請檢查網絡聯接與防火牆設置!" << false;
    // No message is expected when the image is missing, but the image request is.
    QTest::newRow("image missing") << Serve(ListOffering("1.08.05", Sha256Of(image))) << NotFound() << "" << true;
    // A version shaped like a path is refused before any image is asked for.
    QTest::newRow("hostile version") << Serve(ListOffering("../../x", Sha256Of(image))) << Serve(image)
                                     << "更新列表中的固件版本無效，未下載固件!" << false;
    // The hash of different bytes: the image is downloaded but not written.
    QTest::newRow("wrong checksum") << Serve(ListOffering("1.08.05", Sha256Of("other"))) << Serve(image)
                                    << "下載的固件文件校驗碼(SHA-256)不符，未寫入OMR!" << true;
}

void OnlineUpdateTest::updateButtonRefusals()
{
    QFETCH(ServedAnswer, list);
    QFETCH(ServedAnswer, served);
    QFETCH(QString, message);
    QFETCH(bool, imageAsked);
    // No list at start-up, so no automatic update; then the operator's turn.
    Server.Answer(ListPath, NotFound());
    QVERIFY(Start(Omrsim::Link::Usb, QStringLiteral("1.08.02")));
    // Only now is the row's list served, after start-up has passed.
    Server.Answer(ListPath, list);
    Server.Answer(ImagePath, served);
    // Clears what start-up recorded, so only the button's effects are compared.
    Bench->Messages.clear();
    Bench->TakeCommands();

    // Ticks the internet option before pressing update.
    Bench->Find<QCheckBox>("RzCheckBox4")->click();
    Bench->Find<QPushButton>("RzButton12")->click();

    QCOMPARE(Bench->MessageTexts(), message.toUtf8());
    const QList<QByteArray> asked = imageAsked ? QList<QByteArray>{ListPath, ImagePath} : QList<QByteArray>{ListPath};
    // Skips the list request made at start-up.
    QCOMPARE(Server.Requests().mid(1), asked);
    // Nothing reached the reader: not even the online check.
    QCOMPARE(Bench->TakeCommands(), QList<QByteArray>{});
}

// What the server offers in the signed cases: the list, the image and their
// signatures, each possibly spoilt.
struct SignedOffer {
    QByteArray List;
    QByteArray ListSignature;  // empty: not served
    QByteArray Image;
    QByteArray ImageSignature;  // empty: not served
};
Q_DECLARE_METATYPE(SignedOffer)

namespace {
// The offer for a tag: "signed", "list unsigned", "list altered", "image
// unsigned", "image altered", "image signed by another key".
bool MakeOffer(TestSigner& signer, const QString& tag, SignedOffer& offer)
{
    // Both files are signed by the trusted key, except that the image is signed by the other key
    // for that one tag.
    offer.Image = TestImage(3000);
    offer.List = ListOffering("1.08.05", Sha256Of(offer.Image));
    offer.ListSignature = signer.Sign(offer.List);
    offer.ImageSignature = signer.Sign(offer.Image, tag == QStringLiteral("image signed by another key")
                                                        ? TestSigner::Key::Other
                                                        : TestSigner::Key::Trusted);
    // Fails before any spoiling, so an empty signature afterwards always means one left unserved
    // on purpose.
    if (offer.ListSignature.isEmpty() || offer.ImageSignature.isEmpty())
        return false;
    if (tag == QStringLiteral("list unsigned"))
        offer.ListSignature.clear();
    if (tag == QStringLiteral("image unsigned"))
        offer.ImageSignature.clear();
    // The version is changed after signing, so the list no longer matches its signature.
    if (tag == QStringLiteral("list altered"))
        offer.List.replace("1.08.05", "1.08.07");
    if (tag == QStringLiteral("image altered")) {
        // The list's checksum is made to fit: only the signature can tell.
        offer.Image[100] = static_cast<char>(offer.Image[100] ^ 0x10);
        offer.List = ListOffering("1.08.05", Sha256Of(offer.Image));
        offer.ListSignature = signer.Sign(offer.List);
    }
    return true;
}

void ServeOffer(LoopbackHttpServer& server, const SignedOffer& offer)
{
    server.Answer(ListPath, Serve(offer.List));
    // The files themselves are always served; a signature is served only when it is not empty.
    server.Answer(ListSignaturePath, ServeOrNot(offer.ListSignature));
    server.Answer(ImagePath, Serve(offer.Image));
    server.Answer(ImageSignaturePath, ServeOrNot(offer.ImageSignature));
}
}

void OnlineUpdateTest::signedUpdateAtStartup_data()
{
    QTest::addColumn<QString>("message");  // empty: none
    QTest::addColumn<QList<QByteArray>>("requests");
    // The start-up check fetches the list and its signature, then the update fetches them again
    // along with the image and its signature.
    const QList<QByteArray> all{ListPath, ListSignaturePath, ListPath, ListSignaturePath, ImagePath,
                                ImageSignaturePath};
    QTest::newRow("signed") << Written << all;
    // A list that fails its signature at start-up is a failed check: quiet.
    QTest::newRow("list unsigned") << "" << QList<QByteArray>{ListPath, ListSignaturePath};
    QTest::newRow("image altered") << "下載的固件文件簽名檢查失敗(簽名與文件內容不符)，未寫入OMR!" << all;
}

void OnlineUpdateTest::signedUpdateAtStartup()
{
    QFETCH(QString, message);
    QFETCH(QList<QByteArray>, requests);
    TestSigner signer;
    SignedOffer offer;
    if (!signer.Start())
        QSKIP("minisign is not installed");
    // The data tag picks the offer, so row names must match the tags that MakeOffer knows.
    QVERIFY(MakeOffer(signer, QString::fromLatin1(QTest::currentDataTag()), offer));
    ServeOffer(Server, offer);
    // The window verifies against the signer's key, which is set before the window starts.
    qputenv("MARKBENCH_UPDATE_PUBKEY", signer.KeyLine());
    QVERIFY(Start(Omrsim::Link::Usb, QStringLiteral("1.08.02")));

    QCOMPARE(Bench->MessageTexts(), message.toUtf8());
    QCOMPARE(Server.Requests(), requests);
    const QString cached = ImageFilePath(DownloadFolder(), QStringLiteral("1.08.05"));
    if (message == Written) {
        QCOMPARE(Backup(), offer.Image);
        QCOMPARE(ReadFile(cached), offer.Image);
    } else {
        QVERIFY(!Bench->Commands.contains("PRO/"));
        // A refused image is not kept in the download folder.
        QVERIFY(!QFile::exists(cached));
    }
}

void OnlineUpdateTest::signedUpdateButton_data()
{
    QTest::addColumn<QString>("message");
    QTest::newRow("signed") << Written;
    QTest::newRow("list altered") << "更新列表簽名檢查失敗(簽名與文件內容不符)，未下載固件!";
    QTest::newRow("image unsigned") << "下載的固件文件簽名檢查失敗(缺少簽名文件)，未寫入OMR!";
    QTest::newRow("image signed by another key") << "下載的固件文件簽名檢查失敗(簽名密鑰不符)，未寫入OMR!";
    // The offer is the plain signed one: only the key's id differs from the one that signed it.
    QTest::newRow("key with a wrong id") << "更新列表簽名檢查失敗(簽名密鑰不符)，未下載固件!";
}

void OnlineUpdateTest::signedUpdateButton()
{
    QFETCH(QString, message);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    TestSigner signer;
    SignedOffer offer;
    if (!signer.Start())
        QSKIP("minisign is not installed");
    QVERIFY(MakeOffer(signer, tag, offer));
    qputenv("MARKBENCH_UPDATE_PUBKEY",
            tag == QStringLiteral("key with a wrong id") ? signer.KeyLineWithOtherId() : signer.KeyLine());
    // No list at start-up, so no automatic update; then the operator's turn.
    Server.Answer(ListPath, NotFound());
    QVERIFY(Start(Omrsim::Link::Usb, QStringLiteral("1.08.02")));
    ServeOffer(Server, offer);
    Bench->Messages.clear();
    Bench->TakeCommands();

    Bench->Find<QCheckBox>("RzCheckBox4")->click();
    Bench->Find<QPushButton>("RzButton12")->click();

    QCOMPARE(Bench->MessageTexts(), message.toUtf8());
    if (message == Written) {
        QCOMPARE(Backup(), offer.Image);
        return;
    }
    QCOMPARE(Bench->TakeCommands(), QList<QByteArray>{});
    // Refused updates leave no file behind under the offered version.
    QVERIFY(!QFile::exists(ImageFilePath(DownloadFolder(), QStringLiteral("1.08.05"))));
}

void OnlineUpdateTest::unusableKeyRefusesEverything()
{
    const QByteArray image = TestImage(1000);
    Server.Answer(ListPath, Serve(ListOffering("1.08.05", Sha256Of(image))));
    Server.Answer(ImagePath, Serve(image));
    const QString local = Folder.filePath(QStringLiteral("local.bin"));
    QFile file(local);
    // Checks that every byte of the image reached the local file.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(image) == image.size());
    file.close();
    // Set to an empty value rather than left unset.
    qputenv("MARKBENCH_UPDATE_PUBKEY", "");
    Reader = std::make_unique<Omrsim>();
    // Start() is not used here because it waits for the check's completion signal, and no check is
    // expected to start.
    QVERIFY(Reader->Start(Omrsim::Link::Usb, {QStringLiteral("--firmware-version"), QStringLiteral("1.08.02")}));
    Bench = std::make_unique<RecordingWorkbench>();
    QVERIFY(Bench->Start());

    // Said once at start-up, and no check started.
    const QString refusal = QStringLiteral("更新密鑰無法讀取或解析，拒絕所有固件更新! "
                                           "(MARKBENCH_UPDATE_PUBKEY: the key is not base64 of 42 bytes)");
    QCOMPARE(Bench->MessageTexts(), refusal.toUtf8());
    // The refusal is shown as a critical message.
    QCOMPARE(Bench->Messages[0].Icon, QMessageBox::Critical);
    QVERIFY(Bench->Form->findChildren<Down*>().isEmpty());
    Bench->Messages.clear();
    Bench->TakeCommands();

    // A local file, then the server's image: each refused, nothing sent.
    Bench->Page<Page7Firmware>()->ChooseImageFile = [&] { return local; };
    Bench->Find<QPushButton>("RzBitBtn2")->click();
    Bench->Find<QPushButton>("RzButton12")->click();
    // The same refusal is expected for the internet source.
    Bench->Find<QCheckBox>("RzCheckBox4")->click();
    Bench->Find<QPushButton>("RzButton12")->click();
    // One refusal for each press, joined by a newline.
    QCOMPARE(Bench->MessageTexts(), (refusal + QChar('\n') + refusal).toUtf8());
    QCOMPARE(Bench->TakeCommands(), QList<QByteArray>{});
    // Not even the list is requested.
    QCOMPARE(Server.Requests(), QList<QByteArray>{});
}

void OnlineUpdateTest::automaticUpdateOff()
{
    const QByteArray image = TestImage(2000);
    Server.Answer(ListPath, Serve(ListOffering("1.08.05", Sha256Of(image))));
    Server.Answer(ImagePath, Serve(image));
    // Turns off the check at start-up.
    qputenv("MARKBENCH_AUTO_UPDATE", "0");
    Reader = std::make_unique<Omrsim>();
    QVERIFY(Reader->Start(Omrsim::Link::Usb, {QStringLiteral("--firmware-version"), QStringLiteral("1.08.02")}));
    Bench = std::make_unique<RecordingWorkbench>();
    QVERIFY(Bench->Start());
    QVERIFY(Bench->Form->findChildren<Down*>().isEmpty());
    // Gives any background request time to reach the server before its requests are compared.
    QTest::qWait(200);
    QCOMPARE(Server.Requests(), QList<QByteArray>{});
    QVERIFY(Bench->Messages.isEmpty());

    // The operator's update still runs.
    Bench->Find<QCheckBox>("RzCheckBox4")->click();
    Bench->Find<QPushButton>("RzButton12")->click();
    // With the box ticked, the button fetches the list and image and writes them.
    QCOMPARE(Bench->MessageTexts(), Written.toUtf8());
    QCOMPARE(Backup(), image);
}

QTEST_MAIN(OnlineUpdateTest)
#include "tst_online_update.moc"
