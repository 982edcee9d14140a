// Calibration, motor and temperature operations of the first page against
// the virtual reader: the command texts sent and what the page shows.
#include "CalibrationBar.h"
#include "ReplyText.h"
#include "Temperature.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <array>

namespace {
// Fetches the bytes a command gets from the reader by going through markdev directly, outside the
// workbench, with the same 100-byte short read-back the page uses, so that what the page shows can
// be checked against them.
QByteArray ReadReference(const QByteArray& command, int length)
{
    return ReadThroughMarkdev(command, ShortReadBack(100), length);
}

// A bar named ShapeN must take its top and height from BarFor and its tooltip from
// CalibrationHint, both given the high byte first and the low byte second.
void VerifyBar(RecordingWorkbench& bench, int number, int high, int low)
{
    auto* bar = bench.Find<QFrame>(qPrintable(QStringLiteral("Shape%1").arg(number)));
    QVERIFY(bar);
    const BarGeometry expected = BarFor(high, low);
    QCOMPARE(bar->y(), expected.Top);
    QCOMPARE(bar->height(), expected.Height);
    QCOMPARE(bar->toolTip(), CalibrationHint(high, low));
}

std::uint8_t At(const QByteArray& bytes, int index)
{
    // Cast to unsigned so that reply bytes above 127 compare as 128 to 255 rather than as negative
    // chars.
    return static_cast<std::uint8_t>(bytes[index]);
}
}  // namespace

// QtTest runs each slot between init and cleanup, so every test gets a fresh reader and workbench.
class CalibrationTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void readCalibration();
    void calibrateAllAndSave();
    void calibrateDoubleSheetAndSave();
    void motorParameters();
    void temperatureAlarm();
    void readerOff();
    void refusedOperations_data();
    void refusedOperations();

private:
    std::unique_ptr<Omrsim> Reader;
    std::unique_ptr<RecordingWorkbench> Bench;
};

void CalibrationTest::init()
{
    // These start without a reader; refusedOperations brings one up later.
    const QByteArray function = QTest::currentTestFunction();
    // With no reader at start-up, the workbench starts offline, and its start-up warning is
    // allowed to stay in Messages.
    const bool needsReader = function != "readerOff" && function != "refusedOperations";
    if (needsReader) {
        // The simulator is needed only where a reader is started here, so the tests that start
        // without one still run when it is absent.
        if (!OmrsimAvailable())
            QSKIP("omrsim is not built");
        Reader = std::make_unique<Omrsim>();
        QVERIFY2(Reader->Start(Omrsim::Link::Usb), qPrintable(Reader->Error()));
    } else {
        UseNoReader();
    }
    Bench = std::make_unique<RecordingWorkbench>();
    QVERIFY(Bench->Start());
    // Start-up traffic is dropped, so each test's command lists begin with its own first action.
    Bench->TakeCommands();
    if (needsReader)
        QVERIFY2(Bench->Messages.isEmpty(), Bench->MessageTexts().constData());
}

void CalibrationTest::cleanup()
{
    // The workbench goes first, while the reader it talks to still exists.
    Bench.reset();
    Reader.reset();
}

void CalibrationTest::readCalibration()
{
    // Enter in a box of the page runs the page's default button.
    Bench->Form->activateWindow();
    // Enter only reaches the default button through an active window, so activation must be
    // complete before the key is sent.
    QVERIFY(QTest::qWaitForWindowActive(Bench->Form.get()));
    auto* box = Bench->Find<QSpinBox>("RzSpinEdit3");
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Return);
    // Every operation starts with the "R m/" online probe, then sends its own command, then reads
    // back 100 bytes.
    QCOMPARE(Bench->TakeCommands(), (QList<QByteArray>{"R m/", "R gcv/", ShortReadBack(100)}));
    QVERIFY(Bench->Messages.isEmpty());
    // There are 96 bytes, two for each of the 48 bars.
    const QByteArray pairs = ReadReference("R gcv/", 96);
    QCOMPARE(pairs.size(), 96);
    // Pair i holds the low byte at 2i and the high byte at 2i+1, so bar 3 uses byte 5 as high and
    // byte 4 as low.
    for (int i = 0; i < 48; ++i)
        VerifyBar(*Bench, i + 1, At(pairs, 2 * i + 1), At(pairs, 2 * i));

    // A focused button takes Enter itself.
    auto* readTemperature = Bench->Find<QPushButton>("RzButton40");
    // With the focus on the temperature button, Enter reads the temperature, not the calibration.
    readTemperature->setFocus();
    QTest::keyClick(readTemperature, Qt::Key_Return);
    QCOMPARE(Bench->TakeCommands(), (QList<QByteArray>{"R m/", "R gtv/", ShortReadBack(100)}));
}

void CalibrationTest::calibrateAllAndSave()
{
    auto* save = Bench->Find<QPushButton>("RzButton3");
    // Save stays disabled until a calibration has succeeded.
    QVERIFY(!save->isEnabled());
    QTest::mouseClick(Bench->Find<QPushButton>("RzButton2"), Qt::LeftButton);
    // A successful calibration is followed at once by a read of the table it produced.
    QCOMPARE(Bench->TakeCommands(),
             (QList<QByteArray>{"R m/", "R scv/", "R m/", "R gcv/", ShortReadBack(100)}));
    QVERIFY(Bench->Messages.isEmpty());
    QVERIFY(save->isEnabled());
    const QByteArray pairs = ReadReference("R gcv/", 96);
    for (int i = 0; i < 48; ++i)
        VerifyBar(*Bench, i + 1, At(pairs, 2 * i + 1), At(pairs, 2 * i));

    QTest::mouseClick(save, Qt::LeftButton);
    // Saving sends "R cvs/" and disables the button again, so the same calibration cannot be saved
    // twice.
    QCOMPARE(Bench->TakeCommands(), (QList<QByteArray>{"R m/", "R cvs/"}));
    QVERIFY(!save->isEnabled());
    QVERIFY(Bench->Messages.isEmpty());
}

void CalibrationTest::calibrateDoubleSheetAndSave()
{
    // Bars set by an earlier read must fall back to zero, all but D.
    QTest::mouseClick(Bench->Find<QPushButton>("RzButton1"), Qt::LeftButton);
    // The earlier read's commands are discarded, so that only the double-sheet sequence is
    // compared.
    Bench->TakeCommands();
    auto* save = Bench->Find<QPushButton>("RzButton5");
    QVERIFY(!save->isEnabled());

    QTest::mouseClick(Bench->Find<QPushButton>("RzButton4"), Qt::LeftButton);
    QCOMPARE(Bench->TakeCommands(),
             (QList<QByteArray>{"R m/", "R sdv/", "R m/", "R gcv/", ShortReadBack(100)}));
    QVERIFY(Bench->Messages.isEmpty());
    QVERIFY(save->isEnabled());
    const QByteArray pairs = ReadReference("R gcv/", 96);
    for (int number = 1; number <= 48; ++number) {
        // Bar 47 is pair 46, bytes 93 (high) and 92 (low); every other bar must be back at zero.
        if (number == 47)
            VerifyBar(*Bench, 47, At(pairs, 93), At(pairs, 92));
        else
            VerifyBar(*Bench, number, 0, 0);
    }

    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(Bench->TakeCommands(), (QList<QByteArray>{"R m/", "R cvs/"}));
    QVERIFY(!save->isEnabled());
}

void CalibrationTest::motorParameters()
{
    auto* forward = Bench->Find<QSpinBox>("RzSpinEdit1");
    auto* reverse = Bench->Find<QSpinBox>("RzSpinEdit3");
    auto* save = Bench->Find<QPushButton>("RzButton7");
    // The forward box is disabled, yet setValue below still changes it.
    QVERIFY(!forward->isEnabled());

    // Typed by hand, below the box's minimum, and sent as typed: the click on
    // the button takes the focus away from the box first.
    Bench->Form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Bench->Form.get()));
    reverse->setFocus();
    reverse->selectAll();
    QTest::keyClicks(reverse, QStringLiteral("9"));
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), save);
    // The forward value stays at 65 and the reverse value is padded to three digits, so 9 becomes
    // "009".
    QCOMPARE(Bench->TakeCommands(), (QList<QByteArray>{"R m/", "W smv 065 009/"}));
    // The box is not clamped to its minimum when the focus leaves it.
    QCOMPARE(reverse->text(), QStringLiteral("9"));
    QCOMPARE(Bench->Messages.size(), 1);
    QCOMPARE(Bench->Messages.takeFirst().Text, QStringLiteral("保存成功!"));

    // Read back: the reader's values are shown as they are, and a save sends
    // them back unchanged.
    forward->setValue(10);
    reverse->setValue(45);
    QTest::mouseClick(Bench->Find<QPushButton>("RzButton6"), Qt::LeftButton);
    QCOMPARE(Bench->TakeCommands(), (QList<QByteArray>{"R m/", "R gmv/", ShortReadBack(100)}));
    QVERIFY(Bench->Messages.isEmpty());
    // The two bytes are the forward value, then the reverse value.
    const QByteArray stored = ReadReference("R gmv/", 2);
    QCOMPARE(stored.size(), 2);
    // The reader holds the 9 saved above.
    QCOMPARE(At(stored, 1), std::uint8_t{9});
    QCOMPARE(forward->text(), QString::number(At(stored, 0)));
    QCOMPARE(reverse->text(), QStringLiteral("9"));
    QTest::mouseClick(save, Qt::LeftButton);
    // The forward byte is padded the same way, so 65 becomes "065".
    QCOMPARE(Bench->TakeCommands(),
             (QList<QByteArray>{"R m/", "W smv " + PadLeft(QString::number(At(stored, 0)), QChar('0'), 3).toLatin1()
                                            + " 009/"}));
}

void CalibrationTest::temperatureAlarm()
{
    auto* allow = Bench->Find<QCheckBox>("RzCheckBox3");
    auto* threshold = Bench->Find<QSpinBox>("RzSpinEdit6");
    // The threshold is disabled until the checkbox is checked.
    QVERIFY(!threshold->isEnabled());
    threshold->setValue(5);

    // Unchecked: the bare command, whatever the threshold holds.
    QTest::mouseClick(Bench->Find<QPushButton>("RzButton39"), Qt::LeftButton);
    QCOMPARE(Bench->TakeCommands(), (QList<QByteArray>{"R m/", "W stv/"}));

    QTest::mouseClick(allow, Qt::LeftButton);
    QVERIFY(threshold->isEnabled());
    QTest::mouseClick(Bench->Find<QPushButton>("RzButton39"), Qt::LeftButton);
    // With the box checked, the threshold follows the command padded to two digits, so 5 becomes
    // "05".
    QCOMPARE(Bench->TakeCommands(), (QList<QByteArray>{"R m/", "W stv 05/"}));
    QVERIFY(Bench->Messages.isEmpty());
    // Unchecking disables the threshold box again.
    QTest::mouseClick(allow, Qt::LeftButton);
    QVERIFY(!threshold->isEnabled());

    QTest::mouseClick(Bench->Find<QPushButton>("RzButton40"), Qt::LeftButton);
    QCOMPARE(Bench->TakeCommands(), (QList<QByteArray>{"R m/", "R gtv/", ShortReadBack(100)}));
    QVERIFY(Bench->Messages.isEmpty());
    // The reader's temperature drifts: the bytes to compare with are the
    // ones this read fetched.
    const QByteArray temperature(Bench->Form->Session.ReplyBuffer.data(), 2);
    // The shown text is ShowTemperature applied to the first and second bytes of this read's
    // reply.
    QCOMPARE(Bench->Find<QLineEdit>("Edit4")->text(), ShowTemperature(At(temperature, 0), At(temperature, 1)));
}

void CalibrationTest::readerOff()
{
    // Start-up warned once already; every operation warns and does nothing else.
    Bench->Messages.clear();
    // These are each operation button of the page.
    for (const char* name : {"RzButton1", "RzButton2", "RzButton4", "RzButton6", "RzButton7", "RzButton39", "RzButton40"}) {
        QTest::mouseClick(Bench->Find<QPushButton>(name), Qt::LeftButton);
        // Only the online probe goes out; the operation's own command is never sent.
        QCOMPARE(Bench->TakeCommands(), QList<QByteArray>{"R m/"});
        QCOMPARE(Bench->Messages.size(), 1);
        QCOMPARE(Bench->Messages.takeFirst().Text, QStringLiteral("通訊錯 未聯機。  檢查電源線與數據線！"));
    }
    // Bar 1 has no height and the temperature box keeps its start-up text, the same state
    // refusedOperations expects of an untouched page.
    QCOMPARE(Bench->Find<QFrame>("Shape1")->height(), 0);
    QCOMPARE(Bench->Find<QLineEdit>("Edit4")->text(), QStringLiteral("26"));
}

void CalibrationTest::refusedOperations_data()
{
    // Each row gives the button to click, the command expected after the probe and the single
    // message expected.
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("message");
    QTest::newRow("calibrate all") << QByteArray("RzButton2") << QByteArray("R scv/") << "標定不成功!";
    QTest::newRow("double sheet") << QByteArray("RzButton4") << QByteArray("R sdv/") << "標定雙張不成功!";
    QTest::newRow("read calibration") << QByteArray("RzButton1") << QByteArray("R gcv/") << "Error (R gcv/) 08";
    // Both motor operations report only the bare code, without the "Error (...)" wrapping.
    QTest::newRow("read motor") << QByteArray("RzButton6") << QByteArray("R gmv/") << "08";
    // The save sends the boxes' start-up values, 65 and 20, each padded to three digits.
    QTest::newRow("save motor") << QByteArray("RzButton7") << QByteArray("W smv 065 020/") << "08";
    QTest::newRow("read temperature") << QByteArray("RzButton40") << QByteArray("R gtv/") << "Error (R gtv/) 08";
    QTest::newRow("save alarm") << QByteArray("RzButton39") << QByteArray("W stv/") << "Error (W stv/) 08";
}

void CalibrationTest::refusedOperations()
{
    QFETCH(QByteArray, button);
    QFETCH(QByteArray, command);
    QFETCH(QString, message);
    // A reader that answers the online probe and then falls silent: the
    // operation's own command fails with "08".
    Reader = std::make_unique<Omrsim>();
    QVERIFY2(Reader->Start(Omrsim::Link::Serial, {"--silent-after", "2"}), qPrintable(Reader->Error()));
    // The start-up warning, given while no reader was up, is dropped so that only this operation's
    // message is counted.
    Bench->Messages.clear();

    QTest::mouseClick(Bench->Find<QPushButton>(button.constData()), Qt::LeftButton);
    QCOMPARE(Bench->TakeCommands(), (QList<QByteArray>{"R m/", command}));
    QCOMPARE(Bench->Messages.size(), 1);
    QCOMPARE(Bench->Messages[0].Text, message);
    QCOMPARE(Bench->Messages[0].Icon, QMessageBox::NoIcon);
    // Nothing the failed operation would have changed has changed.
    QVERIFY(!Bench->Find<QPushButton>("RzButton3")->isEnabled());
    QVERIFY(!Bench->Find<QPushButton>("RzButton5")->isEnabled());
    // All 48 bars keep zero height and no tooltip.
    for (int number = 1; number <= 48; ++number) {
        auto* bar = Bench->Find<QFrame>(qPrintable(QStringLiteral("Shape%1").arg(number)));
        QCOMPARE(bar->height(), 0);
        QVERIFY(bar->toolTip().isEmpty());
    }
    // The motor boxes and the temperature box keep their start-up values.
    QCOMPARE(Bench->Find<QSpinBox>("RzSpinEdit1")->value(), 65);
    QCOMPARE(Bench->Find<QSpinBox>("RzSpinEdit3")->value(), 20);
    QCOMPARE(Bench->Find<QLineEdit>("Edit4")->text(), QStringLiteral("26"));
}

// The moc include is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(CalibrationTest)
#include "tst_calibration.moc"
