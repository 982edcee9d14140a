// Start-up, binding, identity and the buttons it enables, page change,
// closing and the single instance. Each function runs in a process of its
// own (see CMakeLists.txt): markdev keeps its connection for the process.
#include "IniFile.h"
#include "Language.h"
#include "OpenDocument.h"
#include "Page5LinkTest.h"
#include "ReplyText.h"
#include "SampleGrid.h"
#include "Settings.h"
#include "TestEnvironment.h"
#include "UiLanguage.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>

// Most functions start the omrsim reader simulator and a RecordingWorkbench. The workbench records
// the commands sent, the message boxes shown, and the requests to end the program, and Find
// returns a child widget by its object name.
class ShellTest : public QObject {
    Q_OBJECT
private slots:
    void identityAndButtons_data();
    void identityAndButtons();
    void readerOffAtStartup();
    void identityQueryFails_data();
    void identityQueryFails();
    void libraryMissing_data();
    void libraryMissing();
    void pageChangeStopsAcquisition();
    void closing_data();
    void closing();
    void hostileSettings_data();
    void hostileSettings();
    void secondInstanceEndsSilently();
    void clockTicksWhileACommandWaits();
    void inputWhileACommandWaits();
    void stopButtonPassesInEnglish();
    void closingWhileACommandWaits();
};

void ShellTest::identityAndButtons_data()
{
    QTest::addColumn<bool>("usb");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("enabledLinkTests");
    QTest::addColumn<bool>("firmwareEnabled");
    // The model's last letter decides which one link-test button is enabled, and only the U model
    // enables the firmware buttons RzButton11 and RzButton12. The "other" row uses the serial link
    // and expects no link-test button enabled.
    QTest::newRow("U") << true << "OMR48-T1-U" << QStringList{"RzButton36"} << true;
    QTest::newRow("C") << true << "OMR48-T1-C" << QStringList{"RzButton35"} << false;
    QTest::newRow("N") << true << "OMR48-T1-N" << QStringList{"RzButton37"} << false;
    QTest::newRow("other") << false << "OMR48-T1-X" << QStringList{} << false;
}

void ShellTest::identityAndButtons()
{
    QFETCH(bool, usb);
    QFETCH(QString, model);
    QFETCH(QStringList, enabledLinkTests);
    QFETCH(bool, firmwareEnabled);
    // Every function that needs the simulator is skipped, not failed, when it has not been built.
    if (!OmrsimAvailable())
        QSKIP("omrsim is not built");
    Omrsim reader;
    QVERIFY2(reader.Start(usb ? Omrsim::Link::Usb : Omrsim::Link::Serial, {"--model", model}),
             qPrintable(reader.Error()));

    RecordingWorkbench bench;
    QVERIFY(bench.Start());
    // A healthy start-up shows no message. If one appears, the failure text lists what it said.
    QVERIFY2(bench.Messages.isEmpty(), bench.MessageTexts().constData());
    QCOMPARE(bench.Find<QLineEdit>("Edit1")->text(), model);
    // What the reader holds, read straight through markdev afterwards.
    const QByteArray serial = ReadThroughMarkdev("R sn/", LongReadBack(100), 4);
    // The serial number must come back as exactly four bytes, and the field shows them as
    // SerialNumberText formats them.
    QCOMPARE(serial.size(), 4);
    QCOMPARE(bench.Find<QLineEdit>("Edit10")->text(),
             SerialNumberText(reinterpret_cast<const unsigned char*>(serial.constData())));
    const QByteArray version = ReadThroughMarkdev("R fv/", LongReadBack(100), 108);
    // The version field shows the reply's text trimmed, and the reader must have given a non-empty
    // one.
    QCOMPARE(bench.Find<QLineEdit>("Edit2")->text(), TrimmedText(ReplyTextOf(version.constData(), version.size())));
    QVERIFY(!bench.Find<QLineEdit>("Edit2")->text().isEmpty());
    QVERIFY(!bench.Form->OemText().isEmpty());
    // Each of the three link-test buttons is enabled exactly when the row lists it.
    for (const char* name : {"RzButton35", "RzButton36", "RzButton37"})
        QCOMPARE(bench.Find<QPushButton>(name)->isEnabled(), enabledLinkTests.contains(QLatin1String(name)));
    QCOMPARE(bench.Find<QPushButton>("RzButton11")->isEnabled(), firmwareEnabled);
    QCOMPARE(bench.Find<QPushButton>("RzButton12")->isEnabled(), firmwareEnabled);

    // The whole start-up sequence is fixed in order: the online probe, then each query followed by
    // its read-back. TakeCommands returns the record and empties it, which is why later functions
    // call it to discard start-up commands.
    const QList<QByteArray> expected{"R m/", "v/",    LongReadBack(100), "R sn/", LongReadBack(100),
                                     "R fv/", LongReadBack(100), "ROEM/", LongReadBack(200)};
    QCOMPARE(bench.TakeCommands(), expected);
}

void ShellTest::readerOffAtStartup()
{
    // UseNoReader makes start-up find no reader, so only "R m/" is sent and a single warning is
    // shown.
    UseNoReader();
    RecordingWorkbench bench;
    QVERIFY(bench.Start());
    QCOMPARE(bench.Messages.size(), 1);
    QCOMPARE(bench.Messages[0].Text, QStringLiteral("通訊錯 未聯機。  檢查電源線與數據線！"));
    QCOMPARE(bench.Messages[0].Caption, QStringLiteral("提示"));
    QCOMPARE(bench.Messages[0].Icon, QMessageBox::Warning);
    QCOMPARE(bench.TakeCommands(), QList<QByteArray>{"R m/"});
    for (const char* name : {"Edit1", "Edit2", "Edit10"})
        QVERIFY(bench.Find<QLineEdit>(name)->text().isEmpty());
    for (const char* name : {"RzButton35", "RzButton36", "RzButton37"})
        QVERIFY(!bench.Find<QPushButton>(name)->isEnabled());
    // With no reader, the firmware buttons stay enabled, unlike the identified C and N models
    // where they are disabled. The program is not asked to end.
    QVERIFY(bench.Find<QPushButton>("RzButton11")->isEnabled());
    QVERIFY(bench.Find<QPushButton>("RzButton12")->isEnabled());
    QCOMPARE(bench.EndRequests, 0);
}

void ShellTest::identityQueryFails_data()
{
    QTest::addColumn<bool>("usb");
    QTest::addColumn<QStringList>("fault");
    QTest::addColumn<QList<QByteArray>>("commands");
    // The reader answers the online probe, then nothing more.
    QTest::newRow("no answer") << false << QStringList{"--silent-after", "2"} << QList<QByteArray>{"R m/", "v/"};
    // The model text came, then the reader left the bus: the read-back finds
    // no reader (it is asked once more to tell "08" from a window).
    QTest::newRow("reader gone before the read-back")
        << true << QStringList{"--drop-after", "2", "--redial-ms", "60000"}
        << QList<QByteArray>{"R m/", "v/", LongReadBack(100), LongReadBack(100)};
}

// In both fault rows start-up shows the same single message with no icon, leaves the model field
// empty, and disables every link-test button.
void ShellTest::identityQueryFails()
{
    QFETCH(bool, usb);
    QFETCH(QStringList, fault);
    QFETCH(QList<QByteArray>, commands);
    if (!OmrsimAvailable())
        QSKIP("omrsim is not built");
    Omrsim reader;
    QVERIFY2(reader.Start(usb ? Omrsim::Link::Usb : Omrsim::Link::Serial, fault), qPrintable(reader.Error()));
    RecordingWorkbench bench;
    QVERIFY(bench.Start());
    QCOMPARE(bench.TakeCommands(), commands);
    QCOMPARE(bench.Messages.size(), 1);
    QCOMPARE(bench.Messages[0].Text, QStringLiteral("Error (R v/) 08"));
    QCOMPARE(bench.Messages[0].Icon, QMessageBox::NoIcon);
    QVERIFY(bench.Find<QLineEdit>("Edit1")->text().isEmpty());
    for (const char* name : {"RzButton35", "RzButton36", "RzButton37"})
        QVERIFY(!bench.Find<QPushButton>(name)->isEnabled());
    QVERIFY(bench.Find<QPushButton>("RzButton11")->isEnabled());
}

void ShellTest::libraryMissing_data()
{
    QTest::addColumn<QStringList>("candidates");
    QTest::newRow("no such file") << QStringList{"/nonexistent/libmarkdev.so"};
    // A library that loads but has neither OmrS nor OmrG.
    QTest::newRow("without entry points") << QStringList{"libm.so.6"};
}

void ShellTest::libraryMissing()
{
    QFETCH(QStringList, candidates);
    // The workbench is given the library paths to try in place of the usual ones, so neither row
    // can bind markdev.
    RecordingWorkbench bench(candidates);
    QVERIFY(bench.Start());
    QVERIFY(!bench.Form->Session.LibraryBound());
    QCOMPARE(bench.Messages.size(), 1);
    // A library that cannot be bound gives error 239 as a critical message, one request to end,
    // and no command sent.
    QCOMPARE(bench.Messages[0].Text, QStringLiteral("系統錯誤: 239 !"));
    QCOMPARE(bench.Messages[0].Caption, QStringLiteral("提示"));
    QCOMPARE(bench.Messages[0].Icon, QMessageBox::Critical);
    QCOMPARE(bench.EndRequests, 1);
    QVERIFY(bench.Commands.isEmpty());
    // The rest of start-up still ran.
    auto* grid = bench.Find<SampleGrid>("SZGrid");
    // The sample grid is filled even though the library failed: the first cell is "D" and row 47
    // is "46".
    QCOMPARE(grid->Cell(0, 0), QStringLiteral("D"));
    QCOMPARE(grid->Cell(47, 0), QStringLiteral("46"));
}

void ShellTest::pageChangeStopsAcquisition()
{
    if (!OmrsimAvailable())
        QSKIP("omrsim is not built");
    Omrsim reader;
    QVERIFY2(reader.Start(Omrsim::Link::Usb), qPrintable(reader.Error()));
    RecordingWorkbench bench;
    QVERIFY(bench.Start());
    auto* pages = bench.Find<QTabWidget>("RzPageControl1");
    auto* start = bench.Find<QPushButton>("CJszButten");

    // Going to the acquisition page gives focus to its start button.
    pages->setCurrentIndex(1);
    QCOMPARE(bench.Form->focusWidget(), start);
    // The click starts SZTimer and turns the caption into the stop caption.
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(bench.Page<Page1Acquisition>()->SZTimer->isActive());
    QCOMPARE(start->text(), QStringLiteral("停止採集"));

    // Leaving the page stops the timer and restores the start caption.
    pages->setCurrentIndex(0);
    QVERIFY(!bench.Page<Page1Acquisition>()->SZTimer->isActive());
    QCOMPARE(start->text(), QStringLiteral("開始採集"));
    pages->setCurrentIndex(1);
    // Coming back and waiting 300 ms does not restart the timer by itself.
    QTest::qWait(300);
    QVERIFY(!bench.Page<Page1Acquisition>()->SZTimer->isActive());

    // Running link tests are stopped by a click on their buttons, USB first.
    QStringList clicked;
    // Both buttons are made to look like running tests by their stop caption alone. A page change
    // decides by caption which buttons it clicks.
    for (const char* name : {"RzButton35", "RzButton36"}) {
        auto* button = bench.Find<QPushButton>(name);
        button->setEnabled(true);
        button->setText(QStringLiteral("停止測試"));
        QObject::connect(button, &QPushButton::clicked, [&clicked, name] { clicked.append(QLatin1String(name)); });
    }
    pages->setCurrentIndex(5);
    // Leaving for page 5 clicks both, USB (RzButton36) before serial (RzButton35), and each
    // caption returns to the start caption.
    QCOMPARE(clicked, (QStringList{"RzButton36", "RzButton35"}));
    for (const char* name : {"RzButton35", "RzButton36"})
        QCOMPARE(bench.Find<QPushButton>(name)->text(), QStringLiteral("開始測試"));
    bench.Find<QPushButton>("RzButton35")->setText(QStringLiteral("停止測試"));
    // On the next page change only the button still captioned as a stop button is clicked, so
    // RzButton35 appears once more.
    pages->setCurrentIndex(7);
    QCOMPARE(clicked, (QStringList{"RzButton36", "RzButton35", "RzButton35"}));
}

void ShellTest::closing_data()
{
    QTest::addColumn<bool>("writeKey");
    QTest::addColumn<QString>("value");
    QTest::newRow("path") << true << "/tmp/after-close.txt";
    QTest::newRow("empty") << true << "";
    QTest::newRow("missing") << false << "";
}

void ShellTest::closing()
{
    QFETCH(bool, writeKey);
    QFETCH(QString, value);
    // Each row starts from no settings file, and writeKey decides whether Rigtest/file exists
    // before start-up.
    QFile::remove(SettingsFilePath());
    if (writeKey) {
        QSettings settings(SettingsFilePath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Rigtest/file"), value);
    }
    UseNoReader();
    RecordingWorkbench bench;
    QVERIFY(bench.Start());
    QString valueWhenOpened = QStringLiteral("not opened");
    // The OpenFile hook is replaced with one that records the path and reads the key at that
    // moment. This shows whether the key was emptied before the open.
    bench.Form->Session.Hooks.OpenFile = [&](const QString& path) {
        bench.OpenedFiles.append(path);
        valueWhenOpened = ReadINI(QStringLiteral("Rigtest"), QStringLiteral("file"), QStringLiteral("missing"));
    };
    // Closing asks the program to end once. A non-empty path is opened exactly once, and an empty
    // or missing key opens nothing.
    bench.Form->close();

    QCOMPARE(bench.EndRequests, 1);
    if (value.isEmpty()) {
        QVERIFY(bench.OpenedFiles.isEmpty());
    } else {
        QCOMPARE(bench.OpenedFiles, QStringList{value});
        QCOMPARE(valueWhenOpened, QString());  // emptied before the file was opened
    }
    QSettings settings(SettingsFilePath(), QSettings::IniFormat);
    // A written key is kept, emptied rather than removed, and a missing key is not created.
    QCOMPARE(settings.contains(QStringLiteral("Rigtest/file")), writeKey);
}

// Stands in for the desktop: records the file URLs it is asked to open.
class DesktopStandIn : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Opened;
public slots:
    // setUrlHandler names this slot by the string "open", so its name and its QUrl parameter must
    // stay as they are.
    void open(const QUrl& url) { Opened.append(url); }
};

void ShellTest::hostileSettings_data()
{
    // made: what stands at the settings file's place ("key": a settings file
    // whose key names the document); document: the path the key names,
    // inside the test's folder; opened: whether the desktop is asked to open it.
    QTest::addColumn<QString>("made");
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("opened");
    // Whatever stands at the settings file's place and cannot be read as a settings file leads to
    // nothing being opened. With a readable key, the named path is opened whatever it names.
    QTest::newRow("binary garbage") << "garbage" << "" << false;
    QTest::newRow("100 MB") << "huge" << "doc.txt" << false;
    QTest::newRow("no read permission") << "unreadable" << "doc.txt" << false;
    QTest::newRow("folder in its place") << "folder" << "" << false;
    QTest::newRow("pipe in its place") << "pipe" << "" << false;
    QTest::newRow("device in its place") << "device" << "" << false;
    QTest::newRow("missing file") << "key" << "missing.txt" << true;
    QTest::newRow("folder") << "key" << "a folder" << true;
    QTest::newRow("program") << "key" << "run-me.sh" << true;
    QTest::newRow("spaces and non-ASCII") << "key" << "報告 2026/Ärger über ø.txt" << true;
    QTest::newRow("shell and INI characters") << "key" << "a;b,c $(touch x) `y` 'q\" #d.txt" << true;
}

void ShellTest::hostileSettings()
{
    QFETCH(QString, made);
    QFETCH(QString, document);
    QFETCH(bool, opened);
    QTemporaryDir folder;
    // Rows without a document leave the key's value empty.
    const QString documentPath = document.isEmpty() ? QString() : folder.filePath(document);
    const QString settingsPath = SettingsFilePath();
    // A folder or a file left at the settings path by an earlier row is removed first.
    QDir(settingsPath).removeRecursively();
    QFile::remove(settingsPath);
    QDir().mkpath(QFileInfo(settingsPath).path());

    // What another program might have written: a comment, another section,
    // then the key.
    const QByteArray keyText = "; written elsewhere\r\n[Other]\r\nfile=keep\r\n[Rigtest]\r\nfile=" + documentPath.toUtf8()
                               + "\r\n";
    // The fixed seed 7 makes the random content the same on every run. It is kept in memory and
    // compared with the file after closing.
    QByteArray garbage(4096, '\0');
    QRandomGenerator bytes(7);
    for (char& byte : garbage)
        byte = static_cast<char>(bytes.bounded(256));
    QFile settings(settingsPath);
    if (made == "garbage") {
        QVERIFY(settings.open(QIODevice::WriteOnly) && settings.write(garbage) == garbage.size());
    } else if (made == "huge") {
        QVERIFY(settings.open(QIODevice::WriteOnly) && settings.write(keyText) == keyText.size());
        // 100 blocks of 1 MiB after the key make the file about 100 MB. Even though the key is at
        // the start, the desktop is not asked to open it.
        const QByteArray filler(1 << 20, 'x');
        for (int i = 0; i < 100; ++i)
            QVERIFY(settings.write(filler) == filler.size());
    } else if (made == "unreadable" || made == "key") {
        QVERIFY(settings.open(QIODevice::WriteOnly) && settings.write(keyText) == keyText.size());
    } else if (made == "folder") {
        QVERIFY(QDir().mkpath(settingsPath));
    } else if (made == "pipe") {
        // mkfifo returns 0 once the named pipe exists at the settings path.
        QCOMPARE(mkfifo(QFile::encodeName(settingsPath).constData(), 0600), 0);
    } else if (made == "device") {
        // A symbolic link to /dev/zero puts a device at the settings path.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), settingsPath));
    }
    settings.close();
    // The guard gives the owner read and write access back before removing, so the unreadable row
    // can be cleaned up too. It runs on every exit from the function, skips and failures included.
    const auto cleanUp = qScopeGuard([&settingsPath] {
        QFile::setPermissions(settingsPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QDir(settingsPath).removeRecursively();
        QFile::remove(settingsPath);
    });
    if (made == "unreadable") {
        // Only write permission is left. A user who can still read the file cannot run this row,
        // so the row is skipped.
        QVERIFY(QFile::setPermissions(settingsPath, QFileDevice::WriteOwner));
        if (QFileInfo(settingsPath).isReadable())
            QSKIP("this user reads files without read permission");
    }
    const QString marker = folder.filePath(QStringLiteral("program-ran"));
    if (document == "a folder")
        QVERIFY(QDir().mkpath(documentPath));
    // The script would create the marker file if it were run. After closing, the marker must not
    // exist.
    if (document == "run-me.sh") {
        QFile program(documentPath);
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n");
        program.close();
        QVERIFY(program.setPermissions(program.permissions() | QFileDevice::ExeOwner));
    }

    UseNoReader();
    RecordingWorkbench bench;
    QVERIFY(bench.Start());
    bench.Messages.clear();
    // The program's own way of opening, up to the desktop.
    bench.Form->Session.Hooks.OpenFile = OpenDocument;
    DesktopStandIn desktop;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
    const auto forgetHandler = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
    bench.Form->close();

    // Closed, silently.
    QCOMPARE(bench.EndRequests, 1);
    // No row may show a message while closing.
    QVERIFY2(bench.Messages.isEmpty(), bench.MessageTexts().constData());
    if (opened) {
        QCOMPARE(desktop.Opened.size(), 1);
        QVERIFY(desktop.Opened.front().isLocalFile());
        // The URL must convert back to exactly the path in the key, including blanks, non-ASCII
        // characters and shell or INI characters.
        QCOMPARE(desktop.Opened.front().toLocalFile(), documentPath);
    } else {
        QCOMPARE(desktop.Opened, QList<QUrl>{});
    }
    QVERIFY(!QFile::exists(marker));

    // What stood at the settings file's place is still there; a settings
    // file that was read has its key emptied and the rest kept.
    const QFileInfo after(settingsPath);
    if (made == "garbage") {
        // The same QFile object, closed earlier, is opened again to compare the bytes.
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QCOMPARE(settings.readAll(), garbage);
    } else if (made == "huge") {
        // The huge file keeps its size: the key text plus 100 MiB.
        QCOMPARE(after.size(), keyText.size() + 100 * (1 << 20));
    } else if (made == "folder") {
        QVERIFY(after.isDir());
    } else if (made == "pipe") {
        QVERIFY(after.exists() && !after.isFile() && !after.isDir());
    } else if (made == "device") {
        QCOMPARE(after.symLinkTarget(), QStringLiteral("/dev/zero"));
    } else if (made == "key") {
        QVERIFY(settings.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(settings.readAll());
        // Only the Rigtest key is emptied. The Other section's key and the leading comment line
        // written elsewhere are kept.
        QCOMPARE(IniLookup(text, QStringLiteral("Rigtest"), QStringLiteral("file")).Value, QString());
        QCOMPARE(IniLookup(text, QStringLiteral("Other"), QStringLiteral("file")).Value, QStringLiteral("keep"));
        QVERIFY(text.startsWith(QStringLiteral("; written elsewhere\r\n")));
    }
}

void ShellTest::secondInstanceEndsSilently()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The serial ports and the USB library point to paths that do not exist, so neither process
    // finds a reader.
    environment.insert(QStringLiteral("MARKDEV_COM1"), QStringLiteral("/nonexistent/com1"));
    environment.insert(QStringLiteral("MARKDEV_COM2"), QStringLiteral("/nonexistent/com2"));
    environment.insert(QStringLiteral("MARKDEV_CH375_LIBRARY"), QStringLiteral("/nonexistent/ch375.so"));
    const QString lock = QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath("irgendwaseinmaliges.lock");
    // A lock left behind would make the first process behave as a second one.
    QFile::remove(lock);  // left by an earlier run
    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(QStringLiteral(MARKBENCH_PROGRAM), {});
    QVERIFY(first.waitForStarted());
    // The lock file names the process that holds it.
    auto holder = [&lock] {
        QFile file(lock);
        return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed().toLongLong() : 0;
    };
    // The second process is started only after the first has written its id, waiting at most 10 s.
    QTRY_COMPARE_WITH_TIMEOUT(holder(), first.processId(), 10000);

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(MARKBENCH_PROGRAM), {});
    // The second process must end on its own, normally, with code 0, while the first keeps
    // running.
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished();
}

// main() runs every private slot of ShellTest, including the ones defined below this line.
QTEST_MAIN(ShellTest)
void ShellTest::clockTicksWhileACommandWaits()
{
    if (!OmrsimAvailable())
        QSKIP("omrsim is not built");
    // The reader answers the connection probe, start-up's online check and
    // four identity queries, and the page's online check, then falls silent:
    // reading the calibration values waits the library's full second for an
    // answer, during which the 500 ms clock must tick.
    Omrsim reader;
    // Seven answers cover the connection probe, start-up's online check, the four identity
    // queries, and the page's online check, as the comment above says.
    QVERIFY2(reader.Start(Omrsim::Link::Serial, {"--silent-after", "7"}), qPrintable(reader.Error()));
    RecordingWorkbench bench;
    QVERIFY(bench.Start());
    QVERIFY2(bench.Messages.isEmpty(), bench.MessageTexts().constData());
    auto* clock = bench.Find<QTimer>("TimeTB");
    QVERIFY(clock->isActive());
    QCOMPARE(clock->interval(), 500);
    // The spy counts the clock's timeouts from here on, so ticks during start-up are not counted.
    QSignalSpy ticks(clock, &QTimer::timeout);
    bench.TakeCommands();
    QTest::mouseClick(bench.Find<QPushButton>("RzButton1"), Qt::LeftButton);
    const QList<QByteArray> sent = bench.TakeCommands();
    // If the commands differ, the failure text lists the commands sent and the messages shown.
    QVERIFY2(sent == (QList<QByteArray>{"R m/", "R gcv/"}), (sent.join(" | ") + " ; " + bench.MessageTexts()).constData());
    // A tick during the one-second wait shows that timer events are handled while the command
    // waits for an answer.
    QVERIFY2(ticks.count() >= 1, "the clock stood still while the command waited");
    QVERIFY(!bench.Find<QLineEdit>("Edit25")->text().isEmpty());
}

// The reader answers start-up and the page's online check, then falls silent:
// "R gcv/" waits the library's full second. Returns the started window.
static bool StartWithSilentReader(Omrsim& reader, RecordingWorkbench& bench)
{
    if (!reader.Start(Omrsim::Link::Serial, {"--silent-after", "7"})) {
        qWarning("%s", qPrintable(reader.Error()));
        return false;
    }
    // A start-up that shows any message counts as a failed start.
    if (!bench.Start() || !bench.Messages.isEmpty())
        return false;
    bench.TakeCommands();
    return true;
}

void ShellTest::inputWhileACommandWaits()
{
    if (!OmrsimAvailable())
        QSKIP("omrsim is not built");
    Omrsim reader;
    RecordingWorkbench bench;
    QVERIFY(StartWithSilentReader(reader, bench));
    auto* pages = bench.Find<QTabWidget>("RzPageControl1");
    auto* serialTest = bench.Find<QPushButton>("RzButton35");
    QVERIFY(serialTest->isEnabled());

    // In the middle of the silent command: a page change, then a click that
    // would start the serial link test.
    bool busyAtPageChange = false;
    // DeviceBusy is read at the moment the tab changes, which shows whether the change happened
    // inside the waiting command.
    QObject::connect(pages, &QTabWidget::currentChanged, [&] { busyAtPageChange = bench.Form->Session.DeviceBusy(); });
    // 200 ms into the wait, a click on tab 5 is followed by a click on the serial link-test
    // button.
    QTimer::singleShot(200, [&] {
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(5).center());
        QTest::mouseClick(serialTest, Qt::LeftButton);
    });
    // This click sends "R gcv/", and the timer's clicks are handled while it waits.
    QTest::mouseClick(bench.Find<QPushButton>("RzButton1"), Qt::LeftButton);

    QCOMPARE(pages->currentIndex(), 5);
    // The tab change went through during the command, but the link-test click sent no command of
    // its own there, and the only message is the timed-out "R gcv/".
    QVERIFY2(busyAtPageChange, "the page changed only after the command");
    // The link test did not start inside the other page's command.
    QCOMPARE(bench.TakeCommands(), (QList<QByteArray>{"R m/", "R gcv/"}));
    QCOMPARE(serialTest->text(), QStringLiteral("開始測試"));
    QCOMPARE(bench.MessageTexts(), QByteArray("Error (R gcv/) 08"));

    // It starts once the window handles its events; its own button, now a
    // stop button, ends it in the middle of a probe.
    bool stopped = false;
    bool stoppedDuringProbe = false;
    QString captionAtStop;
    // 300 ms later the link test is running and probing, so its caption is the stop caption. A
    // click on it at that moment must end the test.
    QTimer::singleShot(300, [&] {
        captionAtStop = serialTest->text();
        stoppedDuringProbe = bench.Form->Session.DeviceBusy();
        QTest::mouseClick(serialTest, Qt::LeftButton);
        stopped = true;
    });
    QTRY_VERIFY(stopped);
    QTRY_COMPARE(serialTest->text(), QStringLiteral("開始測試"));
    QCOMPARE(captionAtStop, QStringLiteral("停止測試"));
    QVERIFY(stoppedDuringProbe);
    QVERIFY(bench.Find<QLineEdit>("Edit15")->text().toInt() >= 1);
}

// The gate knows a stop button by its caption, which is translated: in
// English too, the link test's stop button is handled while a probe waits,
// not held until the probe is over.
void ShellTest::stopButtonPassesInEnglish()
{
    if (!OmrsimAvailable())
        QSKIP("omrsim is not built");
    // The scope guard puts the source language back on every exit, including failure.
    QVERIFY(InstallTranslation(QStringLiteral("en")));
    const auto chinese = qScopeGuard([] { InstallTranslation(SourceUiLanguage()); });
    Omrsim reader;
    RecordingWorkbench bench;
    QVERIFY(StartWithSilentReader(reader, bench));
    bench.Find<QTabWidget>("RzPageControl1")->setCurrentIndex(5);
    auto* serialTest = bench.Find<QPushButton>("RzButton35");
    QVERIFY(serialTest->isEnabled());

    bool pressedAsStop = false;
    bool busyAtStop = false;
    // Only a press made while the button shows the English stop caption is recorded, together with
    // whether the device was busy then.
    QObject::connect(serialTest, &QPushButton::pressed, [&] {
        if (serialTest->text() != QStringLiteral("Stop test"))
            return;
        pressedAsStop = true;
        busyAtStop = bench.Form->Session.DeviceBusy();
    });
    // The direct click starts the test, and the queued click 300 ms later arrives while its probe
    // waits.
    QTimer::singleShot(300, [&] { QTest::mouseClick(serialTest, Qt::LeftButton); });
    QTest::mouseClick(serialTest, Qt::LeftButton);
    QTRY_COMPARE(serialTest->text(), QStringLiteral("Start test"));
    QVERIFY(pressedAsStop);
    QVERIFY2(busyAtStop, "the stop button was held until the probe was over");
}

void ShellTest::closingWhileACommandWaits()
{
    if (!OmrsimAvailable())
        QSKIP("omrsim is not built");
    Omrsim reader;
    RecordingWorkbench bench;
    QVERIFY(StartWithSilentReader(reader, bench));
    // The program's own ending: every event loop stops, the one the command
    // waits in too.
    bench.Form->Session.Hooks.EndApplication = [] {
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    };
    QStringList steps;
    // At 0 ms the silent command starts inside a waiting loop. At 300 ms the window is closed
    // while that command still waits.
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(bench.Find<QPushButton>("RzButton1"), Qt::LeftButton);
        steps.append(QStringLiteral("operation ended"));
    });
    QTimer::singleShot(300, [&] {
        if (bench.Form->Session.DeviceBusy())
            steps.append(QStringLiteral("closed during the command"));
        bench.Form->close();
    });
    QCoreApplication::exec();
    steps.append(QStringLiteral("program ended"));

    // The order shows the close came during the command, the command's click returned next, and
    // only then did exec return.
    QCOMPARE(steps, (QStringList{"closed during the command", "operation ended", "program ended"}));
    QVERIFY(!bench.Form->isVisible());
    QVERIFY(!bench.Form->Session.DeviceBusy());
    // After closing, the window is hidden, the device is not busy, and no command was sent after
    // "R gcv/".
    QCOMPARE(bench.TakeCommands(), (QList<QByteArray>{"R m/", "R gcv/"}));
}

#include "tst_shell.moc"
