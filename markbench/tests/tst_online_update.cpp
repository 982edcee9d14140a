// The online update in the window, against the virtual reader and a loopback
// HTTP server: the background check at start-up and the automatic update of
// a USB reader, and the update button with "使用Internet查找最新固件".
// Each function runs in a process of its own (see CMakeLists.txt).
#include "LoopbackHttpServer.h"
#include "Page7Firmware.h"
#include "TestEnvironment.h"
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

QByteArray TestImage(int size)
{
    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i)
        image[i] = static_cast<char>((i * 13 + 5) & 0xFF);
    return image;
}

QByteArray ListOffering(const QByteArray& version, const QByteArray& sha256)
{
    return "[Version]\r\nFirmware_Version1=" + version + "\r\nFirmware_SHA256_1=" + sha256 + "\r\n";
}

QByteArray Sha256Of(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ServedAnswer NotFound()
{
    ServedAnswer answer;
    answer.Status = 404;
    return answer;
}

const QByteArray ListPath = "/omr/update.ini";
const QByteArray ImagePath = "/omr/1.08.05.bin";

} // namespace

class OnlineUpdateTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void automaticUpdateAtStartup();
    void startupWithoutUpdate_data();
    void startupWithoutUpdate();
    void checkBoxDisablesFileChoice();
    void updateButtonRefusals_data();
    void updateButtonRefusals();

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
    Bench.reset();
    Reader.reset();
}

bool OnlineUpdateTest::Start(Omrsim::Link link, const QString& readerVersion, const std::function<void()>& beforeShow)
{
    Reader = std::make_unique<Omrsim>();
    if (!Reader->Start(link, {QStringLiteral("--firmware-version"), readerVersion})) {
        qWarning("%s", qPrintable(Reader->Error()));
        return false;
    }
    Bench = std::make_unique<RecordingWorkbench>();
    if (beforeShow)
        beforeShow();
    QSignalSpy checked(Bench->Form.get(), &TForm1::UpdateCheckFinished);
    if (!Bench->Start())
        return false;
    return !checked.isEmpty() || checked.wait(60000);
}

QByteArray OnlineUpdateTest::Backup()
{
    const QString path = Folder.filePath(QStringLiteral("backup.bin"));
    Bench->Page<Page7Firmware>()->ChooseBackupFile = [path](const QString&) { return path; };
    Bench->Find<QPushButton>("RzButton11")->click();
    return ReadFile(path);
}

void OnlineUpdateTest::automaticUpdateAtStartup()
{
    const QByteArray image = TestImage(5000);
    Server.Answer(ListPath, Serve(ListOffering("1.08.05", Sha256Of(image))));
    Server.Answer(ImagePath, Serve(image));
    QList<int> pagesShown;
    QVERIFY(Start(Omrsim::Link::Usb, QStringLiteral("1.08.02"), [&] {
        connect(Bench->Find<QTabWidget>("RzPageControl1"), &QTabWidget::currentChanged, this,
                [&](int index) { pagesShown.append(index); });
    }));

    // "固件升級" came up, the update ran with the downloaded image, and the
    // first page is back.
    QCOMPARE(Bench->MessageTexts(), QStringLiteral("寫入固件文件完成!").toUtf8());
    QCOMPARE(pagesShown, (QList<int>{7, 0}));
    QVERIFY(Bench->Commands.contains("PRO/"));
    QCOMPARE(Server.Requests(), (QList<QByteArray>{ListPath, ListPath, ImagePath}));
    QVERIFY(!Bench->Find<QCheckBox>("RzCheckBox4")->isChecked());
    QVERIFY(Bench->Find<QLineEdit>("Edit11")->isEnabled());
    QCOMPARE(ReadFile(ImageFilePath(DownloadFolder(), QStringLiteral("1.08.05"))), image);

    QCOMPARE(Backup(), image);
}

void OnlineUpdateTest::startupWithoutUpdate_data()
{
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
    UseNoReader();
    RecordingWorkbench bench;
    QVERIFY(bench.Start());
    auto* box = bench.Find<QCheckBox>("RzCheckBox4");
    auto* edit = bench.Find<QLineEdit>("Edit11");
    auto* browse = bench.Find<QPushButton>("RzBitBtn2");
    QVERIFY(edit->isEnabled() && browse->isEnabled());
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
    QTest::newRow("no newer firmware") << Serve(ListOffering("1.08.02", Sha256Of(image))) << Serve(image) << ""
                                       << false;
    QTest::newRow("list missing") << NotFound() << Serve(image)
                                  << "下載更新列表失敗，請檢查網絡聯接與防火牆設置!" << false;
    QTest::newRow("image missing") << Serve(ListOffering("1.08.05", Sha256Of(image))) << NotFound() << "" << true;
    QTest::newRow("hostile version") << Serve(ListOffering("../../x", Sha256Of(image))) << Serve(image)
                                     << "更新列表中的固件版本無效，未下載固件!" << false;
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
    Server.Answer(ListPath, list);
    Server.Answer(ImagePath, served);
    Bench->Messages.clear();
    Bench->TakeCommands();

    Bench->Find<QCheckBox>("RzCheckBox4")->click();
    Bench->Find<QPushButton>("RzButton12")->click();

    QCOMPARE(Bench->MessageTexts(), message.toUtf8());
    const QList<QByteArray> asked = imageAsked ? QList<QByteArray>{ListPath, ImagePath} : QList<QByteArray>{ListPath};
    QCOMPARE(Server.Requests().mid(1), asked);
    // Nothing reached the reader: not even the online check.
    QCOMPARE(Bench->TakeCommands(), QList<QByteArray>{});
}

QTEST_MAIN(OnlineUpdateTest)
#include "tst_online_update.moc"
