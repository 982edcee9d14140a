// Live acquisition against the virtual reader: the rows a tick moves and
// writes, step feed and throw-out, the refresh interval and the full-screen
// window. Each function runs in a process of its own (see CMakeLists.txt).
#include "ReplyText.h"
#include "SampleGrid.h"
#include "TFrmSZ.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {
const QString Start = QStringLiteral("開始採集");
const QString Stop = QStringLiteral("停止採集");
const QString Step = QStringLiteral("步進進紙");
const QString Throw = QStringLiteral("甩紙");

bool IsTickCommand(const QByteArray& command)
{
    return command == "I 4/" || command == "I 4B/" || command == ShortReadBack(200) || command == LongReadBack(200);
}

QList<QByteArray> WithoutTicks(const QList<QByteArray>& commands)
{
    QList<QByteArray> rest;
    for (const QByteArray& command : commands)
        if (!IsTickCommand(command))
            rest.append(command);
    return rest;
}

QStringList RowTexts(const SampleGrid& grid, int row)
{
    QStringList texts;
    for (int column = 0; column < SampleGrid::ColumnCount; ++column)
        texts.append(grid.Cell(column, row));
    return texts;
}
}  // namespace

class AcquisitionTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void tickMovesRowsAndWritesSample();
    void slaveSensor();
    void intervalChange();
    void stepFeed();
    void throwOut_data();
    void throwOut();
    void fullScreen();
    void startRefused();
    void slowReaderSkipsTicks();

private:
    void StartAcquisition();
    std::unique_ptr<Omrsim> Reader;
    std::unique_ptr<RecordingWorkbench> Bench;
    SampleGrid* Grid = nullptr;
    QPushButton* StartButton = nullptr;
    QPushButton* StepButton = nullptr;
};

void AcquisitionTest::init()
{
    if (!OmrsimAvailable())
        QSKIP("omrsim is not built");
    // startRefused brings its reader up after start-up.
    const QByteArray function = QTest::currentTestFunction();
    const bool readerAtStartup = function != "startRefused";
    if (readerAtStartup) {
        // slowReaderSkipsTicks: a reader on a slow serial line, so that every
        // exchange outlasts the tick interval.
        const bool slowLine = function == "slowReaderSkipsTicks";
        Reader = std::make_unique<Omrsim>();
        QVERIFY2(Reader->Start(slowLine ? Omrsim::Link::Serial : Omrsim::Link::Usb,
                               slowLine ? QStringList{"--baud", "4800"} : QStringList{}),
                 qPrintable(Reader->Error()));
    } else {
        UseNoReader();
    }
    Bench = std::make_unique<RecordingWorkbench>();
    QVERIFY(Bench->Start());
    QVERIFY2(Bench->Messages.isEmpty() == readerAtStartup, Bench->MessageTexts().constData());
    Bench->Messages.clear();
    Bench->Find<QTabWidget>("RzPageControl1")->setCurrentIndex(1);
    Grid = Bench->Find<SampleGrid>("SZGrid");
    StartButton = Bench->Find<QPushButton>("CJszButten");
    StepButton = Bench->Find<QPushButton>("BJ_Button");
    Bench->TakeCommands();
}

void AcquisitionTest::cleanup()
{
    Bench.reset();
    Reader.reset();
}

void AcquisitionTest::StartAcquisition()
{
    QTest::mouseClick(StartButton, Qt::LeftButton);
    QCOMPARE(StartButton->text(), Stop);
    QVERIFY(Bench->Page<Page1Acquisition>()->SZTimer->isActive());
}

void AcquisitionTest::tickMovesRowsAndWritesSample()
{
    StartAcquisition();
    QCOMPARE(Bench->TakeCommands(), (QList<QByteArray>{"R m/", "I 4/"}));
    // Ticks are driven by hand from here, so that each can be looked at.
    Bench->Page<Page1Acquisition>()->SZTimer->stop();
    for (int row = 1; row <= 16; ++row)
        for (int column = 0; column < SampleGrid::ColumnCount; ++column)
            Grid->SetCell(column, row, QStringLiteral("r%1").arg(row));
    const QStringList before15 = RowTexts(*Grid, 15);
    const QStringList before16 = RowTexts(*Grid, 16);

    Bench->Page<Page1Acquisition>()->SZTimerTimer();
    QCOMPARE(Bench->TakeCommands(), (QList<QByteArray>{"I 4/", ShortReadBack(200)}));
    QCOMPARE(RowTexts(*Grid, 14), before15);
    QCOMPARE(RowTexts(*Grid, 15), before16);
    QCOMPARE(Grid->Cell(0, 1), QStringLiteral("r2"));
    // The new sample: D and S first, then channels 01 to 46.
    const auto* sample = reinterpret_cast<const std::uint8_t*>(Bench->Form->Session.ReplyBuffer.data());
    const QStringList first = RowTexts(*Grid, 16);
    QCOMPARE(first[0], HexByte(sample[46]));
    QCOMPARE(first[1], HexByte(sample[47]));
    for (int column = 2; column < SampleGrid::ColumnCount; ++column)
        QCOMPARE(first[column], HexByte(sample[column - 2]));
    QCOMPARE(StepButton->text(), sample[46] > 240 ? Step : Throw);

    // Until the third tick the shown rows only move up; then the first
    // sample is in row 14, the last shown row.
    Bench->Page<Page1Acquisition>()->SZTimerTimer();
    QCOMPARE(RowTexts(*Grid, 14), before16);
    Bench->Page<Page1Acquisition>()->SZTimerTimer();
    QCOMPARE(RowTexts(*Grid, 14), first);
    QCOMPARE(Grid->Cell(0, 1), QStringLiteral("r4"));
}

void AcquisitionTest::slaveSensor()
{
    QTest::mouseClick(Bench->Find<QRadioButton>("RzRadioButton2"), Qt::LeftButton);
    StartAcquisition();
    Bench->Page<Page1Acquisition>()->SZTimer->stop();
    Bench->Page<Page1Acquisition>()->SZTimerTimer();
    QCOMPARE(Bench->TakeCommands(), (QList<QByteArray>{"R m/", "I 4B/", "I 4B/", ShortReadBack(200)}));
}

void AcquisitionTest::intervalChange()
{
    auto* interval = Bench->Find<QSpinBox>("RzSpinEdit5");
    // Stopped: the change is not taken over.
    interval->setValue(500);
    StartAcquisition();
    QCOMPARE(Bench->Page<Page1Acquisition>()->SZTimer->interval(), 100);
    // Running: taken over at once, and acquisition goes on.
    interval->setValue(300);
    QVERIFY(Bench->Page<Page1Acquisition>()->SZTimer->isActive());
    QCOMPARE(Bench->Page<Page1Acquisition>()->SZTimer->interval(), 300);
    // Ticks keep arriving at the new pace.
    Bench->TakeCommands();
    QTRY_VERIFY_WITH_TIMEOUT(Bench->Commands.count("I 4/") >= 2, 5000);
}

void AcquisitionTest::stepFeed()
{
    StartAcquisition();
    QTRY_VERIFY_WITH_TIMEOUT(Bench->Commands.contains(ShortReadBack(200)), 5000);
    QCOMPARE(StepButton->text(), Step);  // no sheet: D above 240
    Bench->TakeCommands();

    bool checkedDuringWait = false;
    QTimer::singleShot(1500, this, [&] {
        checkedDuringWait = true;
        QVERIFY(!StepButton->isEnabled());
        QVERIFY(!StartButton->isEnabled());
        QVERIFY(!Bench->Page<Page1Acquisition>()->SZTimer->isActive());
        QCOMPARE(StartButton->text(), Start);
    });
    QElapsedTimer wait;
    wait.start();
    QTest::mouseClick(StepButton, Qt::LeftButton);
    QVERIFY(wait.elapsed() >= 4000);  // the wait is never cut short
    QVERIFY(checkedDuringWait);
    QCOMPARE(Bench->TakeCommands(), (QList<QByteArray>{"R m/", "R step/", "R m/", "I 4/"}));
    QVERIFY(StepButton->isEnabled());
    QVERIFY(StartButton->isEnabled());
    QVERIFY(Bench->Page<Page1Acquisition>()->SZTimer->isActive());
    QCOMPARE(StartButton->text(), Stop);
}

void AcquisitionTest::throwOut_data()
{
    QTest::addColumn<bool>("running");
    QTest::newRow("stopped") << false;
    QTest::newRow("running") << true;
}

void AcquisitionTest::throwOut()
{
    QFETCH(bool, running);
    if (running) {
        StartAcquisition();
        Bench->TakeCommands();
    }
    // As after a sample whose D value shows a sheet.
    StepButton->setText(Throw);
    QTest::mouseClick(StepButton, Qt::LeftButton);
    const QList<QByteArray> sent = Bench->TakeCommands();
    QVERIFY(Bench->Page<Page1Acquisition>()->SZTimer->isActive());
    QCOMPARE(StartButton->text(), Stop);
    if (running) {
        // No online check and no new start; ticks went on during the wait.
        QCOMPARE(WithoutTicks(sent), (QList<QByteArray>{"M o/", "-/"}));
        QVERIFY(sent.count("I 4/") >= 2);
        // Nothing came between a tick's sample and its read-back.
        for (qsizetype i = 0; i < sent.size(); ++i)
            if (sent[i] == "I 4/")
                QCOMPARE(sent.value(i + 1), ShortReadBack(200));
    } else {
        QCOMPARE(sent, (QList<QByteArray>{"M o/", "-/", "R m/", "I 4/"}));
    }
}

void AcquisitionTest::fullScreen()
{
    QTest::mouseDClick(Grid->viewport(), Qt::LeftButton);
    QVERIFY(!Bench->Form->findChild<TFrmSZ*>());

    StartAcquisition();
    QTest::mouseDClick(Grid->viewport(), Qt::LeftButton);
    auto* window = Bench->Form->findChild<TFrmSZ*>();
    QVERIFY(window);
    QVERIFY(!Bench->Page<Page1Acquisition>()->SZTimer->isActive());
    QVERIFY(window->Timer1->isActive());
    QCOMPARE(window->Timer1->interval(), Bench->Page<Page1Acquisition>()->SZTimer->interval());
    const int rows = FullScreenRowCount(Bench->Form->screen()->geometry().height());
    QCOMPARE(window->SZGrid->ShownRows(), rows);
    QCOMPARE(window->SZGrid->Cell(2, 0), QStringLiteral("1"));
    QCOMPARE(window->SZGrid->Cell(2, rows - 1), QString());

    Bench->TakeCommands();
    QTRY_VERIFY_WITH_TIMEOUT(!window->SZGrid->Cell(2, rows - 1).isEmpty(), 5000);
    QVERIFY(Bench->Commands.contains(LongReadBack(200)));
    QVERIFY(!Bench->Commands.contains(ShortReadBack(200)));

    QTest::mousePress(window->SZGrid->viewport(), Qt::RightButton);
    QVERIFY(!window->Timer1->isActive());
    QTest::mousePress(window->SZGrid->viewport(), Qt::RightButton);
    QVERIFY(window->Timer1->isActive());

    QPointer<TFrmSZ> guard(window);
    QTest::mouseDClick(window->SZGrid->viewport(), Qt::LeftButton);
    QTRY_VERIFY(guard.isNull());
    QVERIFY(Bench->Page<Page1Acquisition>()->SZTimer->isActive());
    QCOMPARE(StartButton->text(), Stop);
}

void AcquisitionTest::startRefused()
{
    // Online, but the first sample is not answered: code 8.
    Reader = std::make_unique<Omrsim>();
    QVERIFY2(Reader->Start(Omrsim::Link::Serial, {"--silent-after", "2"}), qPrintable(Reader->Error()));
    QTest::mouseClick(StartButton, Qt::LeftButton);
    QCOMPARE(Bench->TakeCommands(), (QList<QByteArray>{"R m/", "I 4/"}));
    QCOMPARE(Bench->Messages.size(), 1);
    QCOMPARE(Bench->Messages[0].Text, QStringLiteral("通訊錯，未聯機，請檢查串口線及電源線!"));
    QCOMPARE(Bench->Messages[0].Caption, QStringLiteral("提示"));
    QCOMPARE(Bench->Messages[0].Icon, QMessageBox::NoIcon);
    QVERIFY(!Bench->Page<Page1Acquisition>()->SZTimer->isActive());
    QCOMPARE(StartButton->text(), Start);
}

void AcquisitionTest::slowReaderSkipsTicks()
{
    StartAcquisition();
    Bench->Find<QSpinBox>("RzSpinEdit5")->setValue(50);
    Bench->TakeCommands();
    QTest::qWait(1500);
    const QList<QByteArray> sent = Bench->TakeCommands();
    // Ticks that fell due during an exchange started nothing: each sample
    // command is followed by its own read-back, never by another tick's.
    QVERIFY(sent.count("I 4/") >= 2);
    for (qsizetype i = 0; i < sent.size(); ++i) {
        if (sent[i] == "I 4/")
            QCOMPARE(sent.value(i + 1), ShortReadBack(200));
        else
            QCOMPARE(sent[i], ShortReadBack(200));
    }
}

QTEST_MAIN(AcquisitionTest)
#include "tst_acquisition.moc"
