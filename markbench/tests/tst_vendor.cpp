// The page "編程模式" against the virtual reader over USB: the vendor lock,
// the serial number, card counter, OEM text and clock. Each function runs in
// a process of its own (see CMakeLists.txt).
#include "Page8Vendor.h"
#include "ReplyText.h"
#include "TestEnvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

// Each slot builds its own reader and workbench through Start(), and cleanup() destroys both after
// every slot, so no state carries over from one test function to the next.
class VendorTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void lockAndSerialNumber();
    void serialNumberPastEightDigits();
    void wrongAnswerLocks();
    void counterAndOemText();
    void clock_data();
    void clock();
    void optionBoxes();

private:
    // Starts the reader on its USB link, then the workbench, makes tab 8 current and waits until
    // the form window is active. It returns false at the first failure, and only a reader failure
    // logs its error text.
    bool Start();
    // Reads the challenge and types the answer that opens the lock.
    QString TypeRightAnswer();
    // True only when every control named in LockedControls is disabled; a single enabled control
    // is enough to report the page as unlocked.
    bool Locked() const;

    // Started before Bench and reset after it, so the workbench never outlives the reader it talks
    // to.
    std::unique_ptr<Omrsim> Reader;
    std::unique_ptr<RecordingWorkbench> Bench;
};

namespace {
// The controls that Locked() expects the vendor lock to disable. RzSpinEdit4 and RzComboBox2 are
// not in the list; optionBoxes shows that their state also follows check boxes.
const char* const LockedControls[] = {"RzButton28", "Edit7",        "RzButton29",  "RzCheckBox8", "RzCheckBox9",
                                      "RzCheckBox11", "RzCheckBox1", "RzCheckBox10", "RzCheckBox7", "RzButton45",
                                      "Memo5"};

// Asks omrsim itself for the answer to a challenge, so the tests never compute it. It waits up to
// 5 seconds and returns the standard output as Latin-1 with surrounding whitespace trimmed.
QString VendorAnswer(const QString& challenge)
{
    QProcess tool;
    tool.start(OmrsimPath(), {QStringLiteral("--vendor-answer"), challenge});
    tool.waitForFinished(5000);
    return QString::fromLatin1(tool.readAllStandardOutput()).trimmed();
}
}

void VendorTest::init()
{
    // Skips every test function before any Start() runs, so a build without omrsim reports skips
    // rather than failures.
    if (!OmrsimAvailable())
        QSKIP("omrsim is not built");
}

void VendorTest::cleanup()
{
    // The workbench is destroyed first, while the reader it is connected to still runs.
    Bench.reset();
    Reader.reset();
}

bool VendorTest::Start()
{
    Reader = std::make_unique<Omrsim>();
    if (!Reader->Start(Omrsim::Link::Usb)) {
        qWarning("%s", qPrintable(Reader->Error()));
        return false;
    }
    Bench = std::make_unique<RecordingWorkbench>();
    if (!Bench->Start())
        return false;
    // The tab is switched before the window is activated, so the focus checks in the tests act on
    // a shown page.
    Bench->Find<QTabWidget>("RzPageControl1")->setCurrentIndex(8);
    Bench->Form->activateWindow();
    if (!QTest::qWaitForWindowActive(Bench->Form.get()))
        return false;
    // Drops whatever start-up produced, so each test sees only the messages and commands that its
    // own clicks cause.
    Bench->Messages.clear();
    Bench->TakeCommands();
    return true;
}

bool VendorTest::Locked() const
{
    for (const char* name : LockedControls)
        if (Bench->Find<QWidget>(name)->isEnabled())
            return false;
    return true;
}

QString VendorTest::TypeRightAnswer()
{
    // Clicking RzButton20 fetches a new challenge into Edit9. Callers still have to click
    // RzButton21 themselves to submit the answer.
    Bench->Find<QPushButton>("RzButton20")->click();
    const QString challenge = Bench->Find<QLineEdit>("Edit9")->text();
    const QString answer = VendorAnswer(challenge);
    auto* edit = Bench->Find<QLineEdit>("Edit8");
    // The field is cleared first, so an earlier answer does not use up the eight-character limit.
    edit->clear();
    edit->setFocus();
    // The answer is typed in lower case, so every caller also covers lower-case hex input.
    QTest::keyClicks(edit, answer.toLower());
    return answer;
}

void VendorTest::lockAndSerialNumber()
{
    QVERIFY(Start());
    // A fresh page starts locked, yet Edit25 stays usable, and submit waits until a full answer
    // has been typed.
    QVERIFY(Locked());
    QVERIFY(Bench->Find<QLineEdit>("Edit25")->isEnabled());
    auto* submit = Bench->Find<QPushButton>("RzButton21");
    QVERIFY(!submit->isEnabled());

    Bench->Find<QPushButton>("RzButton20")->click();
    // The page's click already sent "R gpk/". Reading straight from the reader again must give the
    // same 4 bytes that Edit9 shows as HexByte texts joined together.
    const QByteArray challenge = ReadThroughMarkdev("R gpk/", LongReadBack(100), 4);
    QCOMPARE(challenge.size(), 4);
    QString expected;
    for (char byte : challenge)
        expected += HexByte(static_cast<std::uint8_t>(byte));
    QCOMPARE(Bench->Find<QLineEdit>("Edit9")->text(), expected);

    // Only hexadecimal digits go in, at most eight; the eighth enables the
    // submit button and gives it the focus.
    const QString answer = VendorAnswer(expected);
    QCOMPARE(answer.size(), 8);
    auto* edit = Bench->Find<QLineEdit>("Edit8");
    edit->setFocus();
    // The "g" and the space are dropped as non-hex, so only seven answer characters remain and
    // submit stays disabled.
    QTest::keyClicks(edit, QStringLiteral("g ") + answer.left(7));
    QCOMPARE(edit->text(), answer.left(7));
    QVERIFY(!submit->isEnabled());
    // The eighth character completes the answer. The trailing "A" is refused by the
    // eight-character limit.
    QTest::keyClicks(edit, answer.mid(7) + QStringLiteral("A"));
    QCOMPARE(edit->text(), answer);
    QVERIFY(submit->isEnabled());
    QVERIFY(submit->hasFocus());

    Bench->TakeCommands();
    submit->click();
    QVERIFY2(Bench->Messages.isEmpty(), Bench->MessageTexts().constData());
    // Submitting sends "R m/" followed by "W spk <answer>/"; every command list checked in this
    // file begins with "R m/".
    QCOMPARE(Bench->TakeCommands(), (QList<QByteArray>{"R m/", "W spk " + answer.toLatin1() + "/"}));
    QVERIFY(!Locked());
    // Once unlocked, the spin box is usable but RzComboBox2 stays disabled until its check box is
    // set. The focus moves to the write button.
    QVERIFY(Bench->Find<QSpinBox>("RzSpinEdit4")->isEnabled());
    QVERIFY(!Bench->Find<QComboBox>("RzComboBox2")->isEnabled());
    QVERIFY(Bench->Find<QPushButton>("RzButton29")->hasFocus());

    // 12345 goes out as 00003039; the field then offers the next number, and
    // the page opens the lock again with the same answer.
    auto* serial = Bench->Find<QLineEdit>("Edit7");
    // 12345 is 0x3039, padded to eight hex digits as "W sn 00003039/". The field then offers
    // 12346.
    serial->setText(QStringLiteral("12345"));
    Bench->Find<QPushButton>("RzButton29")->click();
    QCOMPARE(Bench->MessageTexts(), QStringLiteral("寫入成功!").toUtf8());
    QCOMPARE(serial->text(), QStringLiteral("12346"));
    // After the write, the page fetches a new challenge and resends the stored answer. That is the
    // second "R m/", "R gpk/" and the final "W spk", which leave the lock open.
    QCOMPARE(Bench->TakeCommands(), (QList<QByteArray>{"R m/", "W sn 00003039/", "R m/", "R gpk/", LongReadBack(100),
                                                       "R m/", "W spk " + answer.toLatin1() + "/"}));
    QVERIFY(!Locked());
    // Reading the number back through the reader shows that it stored 12345, not only that the
    // command was sent.
    const QByteArray written = ReadThroughMarkdev("R sn/", LongReadBack(100), 4);
    QCOMPARE(SerialNumberText(reinterpret_cast<const unsigned char*>(written.constData())), QStringLiteral("12345"));

    // An empty field writes 0 and offers 1.
    Bench->Messages.clear();
    serial->clear();
    Bench->Find<QPushButton>("RzButton29")->click();
    // Only the first two commands are compared; the same re-unlock sequence follows them.
    QCOMPARE(Bench->TakeCommands().mid(0, 2), (QList<QByteArray>{"R m/", "W sn 00000000/"}));
    QCOMPARE(serial->text(), QStringLiteral("1"));

    // A text that is not a number sends nothing.
    Bench->Messages.clear();
    serial->setText(QStringLiteral("12a"));
    Bench->Find<QPushButton>("RzButton29")->click();
    // A text that is not a number stops after the first "R m/". It leaves the field as typed and
    // shows exactly one message.
    QCOMPARE(Bench->TakeCommands(), QList<QByteArray>{"R m/"});
    QCOMPARE(Bench->Messages.size(), 1);
    QCOMPARE(serial->text(), QStringLiteral("12a"));
}

void VendorTest::serialNumberPastEightDigits()
{
    // Eight digits are all the operator can type; the number after
    // 99999999 is shown whole and goes out with the next write.
    QVERIFY(Start());
    // The answer typed here is in lower case, and the submit click must still unlock.
    TypeRightAnswer();
    Bench->Find<QPushButton>("RzButton21")->click();
    QVERIFY(!Locked());
    auto* serial = Bench->Find<QLineEdit>("Edit7");
    auto* write = Bench->Find<QPushButton>("RzButton29");
    serial->clear();
    serial->setFocus();
    // Nine nines are typed, and the eight-character limit keeps 99999999.
    QTest::keyClicks(serial, QStringLiteral("999999999"));
    QCOMPARE(serial->text(), QStringLiteral("99999999"));
    Bench->TakeCommands();
    write->click();
    // 99999999 is 0x05F5E0FF. The number offered next, 100000000, has nine digits and is shown in
    // full.
    QCOMPARE(Bench->TakeCommands().mid(0, 2), (QList<QByteArray>{"R m/", "W sn 05F5E0FF/"}));
    QCOMPARE(serial->text(), QStringLiteral("100000000"));

    // Typing does not lengthen the shown number, nor replace a digit of it.
    serial->setFocus();
    // Appending a 5 at the end, and typing a 2 over the selected first digit, both leave the
    // nine-digit text unchanged.
    serial->end(false);
    QTest::keyClick(serial, Qt::Key_5);
    serial->setSelection(0, 1);
    QTest::keyClick(serial, Qt::Key_2);
    QCOMPARE(serial->text(), QStringLiteral("100000000"));

    write->click();
    // 100000000 is 0x05F5E100, and the reader returns it as "100000000".
    QCOMPARE(Bench->TakeCommands().mid(0, 2), (QList<QByteArray>{"R m/", "W sn 05F5E100/"}));
    const QByteArray written = ReadThroughMarkdev("R sn/", LongReadBack(100), 4);
    QCOMPARE(SerialNumberText(reinterpret_cast<const unsigned char*>(written.constData())),
             QStringLiteral("100000000"));
    QCOMPARE(serial->text(), QStringLiteral("100000001"));

    // Deleting shortens it; then eight characters are the limit again.
    serial->setFocus();
    serial->end(false);
    // Backspace brings the text to eight characters, and from then on a typed 7 is refused.
    QTest::keyClick(serial, Qt::Key_Backspace);
    QCOMPARE(serial->text(), QStringLiteral("10000000"));
    QTest::keyClick(serial, Qt::Key_7);
    QCOMPARE(serial->text(), QStringLiteral("10000000"));
}

void VendorTest::wrongAnswerLocks()
{
    QVERIFY(Start());
    TypeRightAnswer();
    Bench->Find<QPushButton>("RzButton21")->click();
    QVERIFY(!Locked());
    auto* edit = Bench->Find<QLineEdit>("Edit8");
    // A wrong answer after a right one locks the page again: the failure message is shown and
    // every locked control is disabled.
    edit->setText(QStringLiteral("00000000"));
    Bench->Messages.clear();
    Bench->Find<QPushButton>("RzButton21")->click();
    QCOMPARE(Bench->MessageTexts(), QStringLiteral("驗證失敗!").toUtf8());
    QVERIFY(Locked());
    // The reader refuses the serial number while locked.
    const QByteArray refused = ReadThroughMarkdev("W sn 00000001/", LongReadBack(100), 4);
    QVERIFY(refused.isEmpty());
}

void VendorTest::counterAndOemText()
{
    QVERIFY(Start());
    // The counter button works while the page is locked. Edit13 must show the reader's 4-byte
    // counter in the text form that SerialNumberText gives, and the button becomes the default.
    Bench->Find<QPushButton>("RzButton31")->click();
    const QByteArray counter = ReadThroughMarkdev("G apc/", LongReadBack(100), 4);
    QCOMPARE(Bench->Find<QLineEdit>("Edit13")->text(),
             SerialNumberText(reinterpret_cast<const unsigned char*>(counter.constData())));
    QVERIFY(Bench->Find<QPushButton>("RzButton31")->isDefault());

    TypeRightAnswer();
    Bench->Find<QPushButton>("RzButton21")->click();
    auto* memo = Bench->Find<QPlainTextEdit>("Memo5");
    // Trimming leaves this text empty, so only "R m/" goes out.
    memo->setPlainText(QStringLiteral("   \n  "));
    Bench->TakeCommands();
    Bench->Find<QPushButton>("RzButton45")->click();
    QCOMPARE(Bench->TakeCommands(), QList<QByteArray>{"R m/"});

    // Host programs read the text in Big5 with CR LF line ends: that is what
    // the reader gets, trimmed at both ends.
    const QString text = QStringLiteral("光標閱讀機\n第二行 A1");
    const QByteArray big5 = QByteArray::fromHex("a5fabcd0be5cc5aabef7" "0d0a" "b2c4a447a6e6204131");
    // The leading spaces and the trailing spaces and newline are trimmed away before the text is
    // encoded.
    memo->setPlainText(QStringLiteral("  ") + text + QStringLiteral("  \n"));
    Bench->Find<QPushButton>("RzButton45")->click();
    QCOMPARE(Bench->TakeCommands(), (QList<QByteArray>{"R m/", "WOEM " + big5 + "/"}));
    QCOMPARE(Bench->MessageTexts(), QStringLiteral("寫入OEM信息完成!").toUtf8());
    // 108 reply bytes are read back, and ReplyTextOf must extract exactly the bytes that were
    // written.
    const QByteArray oem = ReadThroughMarkdev("ROEM/", LongReadBack(100), 108);
    QCOMPARE(ReplyTextOf(oem.constData(), oem.size()), big5);

    // A character that Big5 has no code for: nothing is sent, and the reader
    // keeps its text.
    Bench->Messages.clear();
    // The second line holds a character that is not in Big5. The warning names that character and
    // only "R m/" is sent.
    memo->setPlainText(QStringLiteral("光標閱讀機\n简体"));
    Bench->Find<QPushButton>("RzButton45")->click();
    QCOMPARE(Bench->TakeCommands(), QList<QByteArray>{"R m/"});
    QCOMPARE(Bench->Messages.size(), 1);
    QVERIFY2(Bench->Messages.front().Text.contains(QStringLiteral("简")), Bench->MessageTexts().constData());
    QCOMPARE(Bench->Messages.front().Icon, QMessageBox::Warning);

    // The next start reads the text back as Big5.
    Bench.reset();
    Bench = std::make_unique<RecordingWorkbench>();
    QVERIFY(Bench->Start());
    QCOMPARE(Bench->Form->OemText(), QStringLiteral("光標閱讀機\r\n第二行 A1"));
}

void VendorTest::clock_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("message");
    // Each row gives the injected time, the command expected after "R m/" (empty when none is
    // sent) and the message. The time goes out as two-digit year, month, day, hour, minute and
    // second, so 2099-12-31 23:59:59 becomes "991231235959".
    QTest::newRow("end of 2099")
        << QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59)) << QByteArray("Stm 991231235959/") << "同步時間成功!";
    // 2100 lies outside the accepted years, so nothing is written and only the refusal message
    // appears.
    QTest::newRow("2100 refused") << QDateTime(QDate(2100, 1, 1), QTime(0, 0)) << QByteArray()
                                     << "OMR 時間只能設定在 2000 至 2099 年之間, 未同步!";
}

void VendorTest::clock()
{
    QFETCH(QDateTime, now);
    QFETCH(QByteArray, command);
    QFETCH(QString, message);
    QVERIFY(Start());
    // Replaces the page's clock, so the command text is fixed for the row.
    Bench->Page<Page8Vendor>()->Now = [now] { return now; };
    Bench->Find<QPushButton>("RzButton47")->click();
    QCOMPARE(Bench->MessageTexts(), message.toUtf8());
    QList<QByteArray> expected{"R m/"};
    if (!command.isEmpty())
        expected.append(command);
    QCOMPARE(Bench->TakeCommands(), expected);
    // A refused time leaves nothing to read back.
    if (command.isEmpty())
        return;
    // The hidden read-out shows the reader's clock, now a moment past the
    // time it was given.
    auto* readOut = Bench->Find<QLineEdit>("Edit26");
    QVERIFY(!readOut->isVisible());
    Bench->Find<QPushButton>("RzButton48")->click();
    // The second prefix accepts the clock having passed midnight after the write, which with a
    // two-digit year reads as 2000-01-01.
    QVERIFY2(readOut->text().startsWith(QStringLiteral("2099-12-31 23:59:5"))
                 || readOut->text().startsWith(QStringLiteral("2000-01-01 00:00:0")),
             qPrintable(readOut->text()));
}

void VendorTest::optionBoxes()
{
    QVERIFY(Start());
    TypeRightAnswer();
    Bench->Find<QPushButton>("RzButton21")->click();
    Bench->TakeCommands();
    auto* sleep = Bench->Find<QCheckBox>("RzCheckBox7");
    auto* barcode = Bench->Find<QCheckBox>("RzCheckBox8");
    // These are the defaults after unlocking: RzCheckBox11 checked and the spin box at 2.
    QVERIFY(Bench->Find<QCheckBox>("RzCheckBox11")->isChecked());
    QCOMPARE(Bench->Find<QSpinBox>("RzSpinEdit4")->value(), 2);
    // Checking RzCheckBox7 disables the spin box. Checking RzCheckBox8 enables the combo box,
    // which then shows "貿易128C".
    sleep->click();
    QVERIFY(!Bench->Find<QSpinBox>("RzSpinEdit4")->isEnabled());
    barcode->click();
    QVERIFY(Bench->Find<QComboBox>("RzComboBox2")->isEnabled());
    QCOMPARE(Bench->Find<QComboBox>("RzComboBox2")->currentText(), QStringLiteral("貿易128C"));
    // Toggling the boxes sends nothing. Only the RzButton28 click sends, here just "R m/", and it
    // shows no message box.
    QVERIFY(Bench->TakeCommands().isEmpty());
    Bench->Find<QPushButton>("RzButton28")->click();
    QCOMPARE(Bench->TakeCommands(), QList<QByteArray>{"R m/"});
    QVERIFY(Bench->Messages.isEmpty());
}

QTEST_MAIN(VendorTest)
#include "tst_vendor.moc"
