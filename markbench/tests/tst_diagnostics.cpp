// The pages "連線測試" and "硬體測試" against the virtual reader. Each
// function runs in a process of its own (see CMakeLists.txt).
#include "TestEnvironment.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

// Each slot starts its own reader and window through StartOn, so nothing is shared between tests.
class DiagnosticsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void linkTestCounts_data();
    void linkTestCounts();
    void pageChangeStopsLinkTest();
    void restartCountsFromZero();
    void unansweredProbesCountAsFailed();
    void networkGroupIsInert();
    void displayTest();
    void displayTestReaderOff();
    void signalMotorAndSensorButtons();

private:
    // Returns null when the reader or the window fails to start, so the caller's QVERIFY(bench)
    // fails; the reader's error is logged first.
    std::unique_ptr<RecordingWorkbench> StartOn(Omrsim& reader, Omrsim::Link link, const QStringList& arguments = {});
};

void DiagnosticsTest::init()
{
    if (!OmrsimAvailable())
        QSKIP("omrsim is not built");
}

std::unique_ptr<RecordingWorkbench> DiagnosticsTest::StartOn(Omrsim& reader, Omrsim::Link link,
                                                             const QStringList& arguments)
{
    if (!reader.Start(link, arguments)) {
        qWarning("%s", qPrintable(reader.Error()));
        return nullptr;
    }
    auto bench = std::make_unique<RecordingWorkbench>();
    if (!bench->Start())
        return nullptr;
    // Messages and commands from start-up are dropped, so each test sees only what its own clicks
    // produce.
    bench->Messages.clear();
    bench->TakeCommands();
    return bench;
}

namespace {
// These are the three counters the link test shows: probes sent, answered, and failed.
struct Counters {
    qint64 Sent, Answered, Failed;
};
Counters Read(const RecordingWorkbench& bench, const char* sent, const char* answered, const char* failed)
{
    // Each counter is parsed with toLongLong, so text that is not a number reads as 0.
    return {bench.Find<QLineEdit>(sent)->text().toLongLong(), bench.Find<QLineEdit>(answered)->text().toLongLong(),
            bench.Find<QLineEdit>(failed)->text().toLongLong()};
}
}

void DiagnosticsTest::linkTestCounts_data()
{
    QTest::addColumn<bool>("usb");
    QTest::newRow("USB") << true;
    QTest::newRow("serial") << false;
}

void DiagnosticsTest::linkTestCounts()
{
    QFETCH(bool, usb);
    Omrsim reader;
    auto bench = StartOn(reader, usb ? Omrsim::Link::Usb : Omrsim::Link::Serial);
    QVERIFY(bench);
    // Index 5 is the page that holds the link test's buttons and counters.
    bench->Find<QTabWidget>("RzPageControl1")->setCurrentIndex(5);
    auto* button = bench->Find<QPushButton>(usb ? "RzButton36" : "RzButton35");
    // USB uses Edit18 to Edit20, and the serial link uses Edit15 to Edit17.
    const char* names[3] = {usb ? "Edit18" : "Edit15", usb ? "Edit19" : "Edit16", usb ? "Edit20" : "Edit17"};
    QVERIFY(button->isEnabled());
    // The loop runs inside the click; a second click, handled between two
    // probes, ends it.
    QTimer::singleShot(500, button, [button] {
        // While the loop runs, the button's caption is 停止測試; after the run it goes back to 開始測試.
        QCOMPARE(button->text(), QStringLiteral("停止測試"));
        button->click();
    });
    button->click();
    QCOMPARE(button->text(), QStringLiteral("開始測試"));
    const Counters count = Read(*bench, names[0], names[1], names[2]);
    QVERIFY(count.Sent > 1);
    // Every probe is either answered or failed. With the reader up, none fail.
    QCOMPARE(count.Sent, count.Answered + count.Failed);
    QCOMPARE(count.Failed, 0);
    const QList<QByteArray> sent = bench->TakeCommands();
    // Commands were emptied in StartOn, so each recorded command is one probe, and each is "R m/".
    QCOMPARE(sent.size(), count.Sent);
    QVERIFY(std::all_of(sent.begin(), sent.end(), [](const QByteArray& c) { return c == "R m/"; }));
    QVERIFY(bench->Messages.isEmpty());
}

void DiagnosticsTest::pageChangeStopsLinkTest()
{
    Omrsim reader;
    auto bench = StartOn(reader, Omrsim::Link::Usb);
    QVERIFY(bench);
    auto* pages = bench->Find<QTabWidget>("RzPageControl1");
    pages->setCurrentIndex(5);
    auto* button = bench->Find<QPushButton>("RzButton36");
    // Moving to page 6 after 300 ms ends the test without a stop click.
    QTimer::singleShot(300, pages, [pages] { pages->setCurrentIndex(6); });
    button->click();
    QCOMPARE(button->text(), QStringLiteral("開始測試"));
    const Counters count = Read(*bench, "Edit18", "Edit19", "Edit20");
    QVERIFY(count.Sent > 0);
    QCOMPARE(count.Sent, count.Answered + count.Failed);
}

void DiagnosticsTest::restartCountsFromZero()
{
    // A stop click and a start click handled together: the test goes on
    // from 0, in one loop, until the next stop.
    Omrsim reader;
    auto bench = StartOn(reader, Omrsim::Link::Usb);
    QVERIFY(bench);
    bench->Find<QTabWidget>("RzPageControl1")->setCurrentIndex(5);
    auto* button = bench->Find<QPushButton>("RzButton36");
    qsizetype sentBeforeRestart = 0;
    // The stop and start clicks run in one handler. sentBeforeRestart notes how many commands went
    // out before the second click.
    QTimer::singleShot(400, button, [&] {
        button->click();
        button->click();
        sentBeforeRestart = bench->Commands.size();
    });
    // The third click, at 800 ms, ends the restarted loop.
    QTimer::singleShot(800, button, [button] { button->click(); });
    button->click();
    QCOMPARE(button->text(), QStringLiteral("開始測試"));
    const Counters count = Read(*bench, "Edit18", "Edit19", "Edit20");
    QVERIFY(sentBeforeRestart > 0);
    QVERIFY(count.Sent > 0);
    // The counters must cover only probes sent after the restart. For example, 90 commands in all
    // with 40 before the restart allow at most 50 counted.
    QVERIFY2(count.Sent <= bench->Commands.size() - sentBeforeRestart,
             qPrintable(QStringLiteral("%1 counted, %2 sent in all, %3 before the restart")
                            .arg(count.Sent)
                            .arg(bench->Commands.size())
                            .arg(sentBeforeRestart)));
    QCOMPARE(count.Sent, count.Answered + count.Failed);
}

void DiagnosticsTest::unansweredProbesCountAsFailed()
{
    // The reader is unplugged while the test runs: from then on every probe
    // fails, nothing is reported, and the loop goes on until stopped.
    Omrsim reader;
    auto bench = StartOn(reader, Omrsim::Link::Usb);
    QVERIFY(bench);
    auto* button = bench->Find<QPushButton>("RzButton36");
    // The reader stops at 300 ms and the button is clicked again at 1500 ms. The probes in between
    // must count as failed without any message box.
    QTimer::singleShot(300, bench->Form.get(), [&reader] { reader.Stop(); });
    QTimer::singleShot(1500, button, [button] { button->click(); });
    button->click();
    const Counters count = Read(*bench, "Edit18", "Edit19", "Edit20");
    QVERIFY(count.Answered > 0);
    QVERIFY(count.Failed >= 2);
    QCOMPARE(count.Sent, count.Answered + count.Failed);
    QVERIFY(bench->Messages.isEmpty());
}

void DiagnosticsTest::networkGroupIsInert()
{
    Omrsim reader;
    // With this model the address field is disabled, read-only, and prefilled. Clicking the three
    // buttons sends nothing and leaves the counters at 0 and the caption unchanged.
    auto bench = StartOn(reader, Omrsim::Link::Usb, {"--model", "OMR48-T1-N"});
    QVERIFY(bench);
    auto* address = bench->Find<QLineEdit>("Edit24");
    QVERIFY(!address->isEnabled());
    QVERIFY(address->isReadOnly());
    QVERIFY(address->text().startsWith(QStringLiteral("192.168.")));
    QVERIFY(bench->Find<QPushButton>("RzButton37")->isEnabled());
    QVERIFY(!bench->Find<QPushButton>("RzButton41")->isEnabled());
    for (const char* name : {"RzButton37", "RzButton42", "RzButton23"})
        bench->Find<QPushButton>(name)->click();
    QVERIFY(bench->TakeCommands().isEmpty());
    for (const char* name : {"Edit21", "Edit22", "Edit23"})
        QCOMPARE(bench->Find<QLineEdit>(name)->text(), QStringLiteral("0"));
    QCOMPARE(bench->Find<QPushButton>("RzButton37")->text(), QStringLiteral("開始測試"));
}

void DiagnosticsTest::displayTest()
{
    Omrsim reader;
    auto bench = StartOn(reader, Omrsim::Link::Usb);
    QVERIFY(bench);
    auto* memo = bench->Find<QPlainTextEdit>("Memo3");
    // The old text must be replaced by the reply message, not added to.
    memo->setPlainText(QStringLiteral("old"));
    bench->Find<QPushButton>("RzButton14")->click();
    QCOMPARE(memo->toPlainText(), QStringLiteral("顯示模塊通訊正常! 請查看顯示的數字"));
    QCOMPARE(bench->TakeCommands(), (QList<QByteArray>{"R m/", "T crt/"}));
}

void DiagnosticsTest::displayTestReaderOff()
{
    Omrsim reader;
    auto bench = StartOn(reader, Omrsim::Link::Usb);
    QVERIFY(bench);
    reader.Stop();
    bench->Find<QPushButton>("RzButton14")->click();
    // The expected text is compared as UTF-8 bytes, the form MessageTexts returns.
    QCOMPARE(bench->MessageTexts(), QStringLiteral("通訊錯 未聯機。  檢查電源線與數據線！").toUtf8());
    QCOMPARE(bench->TakeCommands(), QList<QByteArray>{"R m/"});
    QVERIFY(bench->Find<QPlainTextEdit>("Memo3")->toPlainText().isEmpty());
}

void DiagnosticsTest::signalMotorAndSensorButtons()
{
    Omrsim reader;
    auto bench = StartOn(reader, Omrsim::Link::Usb);
    QVERIFY(bench);
    auto* lines = bench->Find<QComboBox>("RzComboBox4");
    // The combo box has nine lines, and the first is selected at start. Indexes 0 and 8 send "F
    // 01/" and "F 09/".
    QCOMPARE(lines->count(), 9);
    QCOMPARE(lines->currentIndex(), 0);
    auto* signal = bench->Find<QPushButton>("RzButton44");
    signal->click();
    lines->setCurrentIndex(8);
    QCOMPARE(lines->currentText(), QStringLiteral("掃描線C有效"));
    signal->click();
    for (const char* name : {"RzButton24", "RzButton25", "RzButton26", "RzButton27", "RzButton16", "RzButton17"})
        bench->Find<QPushButton>(name)->click();
    // The six buttons send, in click order, "M o/", "M f/", "M r/", "-/", "L o/" and "L c/", after
    // the two F commands.
    QCOMPARE(bench->TakeCommands(),
             (QList<QByteArray>{"F 01/", "F 09/", "M o/", "M f/", "M r/", "-/", "L o/", "L c/"}));
    QVERIFY(bench->Messages.isEmpty());
    // After the clicks RzButton27 remains the dialog's default button.
    QVERIFY(bench->Find<QPushButton>("RzButton27")->isDefault());
}

QTEST_MAIN(DiagnosticsTest)
#include "tst_diagnostics.moc"
