// The card-reading page against the virtual reader: single and continuous
// runs, reply codes, string comparison, format import and review, the format
// file, and the loop-reading mode. Each function runs in a process of its
// own (see CMakeLists.txt).
#include "CardLog.h"
#include "Page4CardTest.h"
#include "TestEnvironment.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
// Start and Stop are the two captions RzButton46 shows in loop mode. A Stop caption left after a
// click means the loop mode is still on.
const QString Start = QStringLiteral("開始讀卡");
const QString Stop = QStringLiteral("停止讀卡");

// This is the recorded command that fetches a card's string. singleCardRun expects it right after
// a read, and readStringOption checks that it is absent when string reading is off.
QByteArray CardReadBack()
{
    return ShortReadBack(500);
}
}  // namespace

// Each slot builds its own reader and window through StartWith, on a temporary folder. cleanup
// then releases the window before the reader, the reverse of the order StartWith creates them in.
class CardTestTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void reviewAtStartupAndOnEdit();
    void singleCardRun();
    void continuousRunStoppedBy16();
    void replyCodes_data();
    void replyCodes();
    void comparison_data();
    void comparison();
    void import_data();
    void import();
    void overlongLineRefused();
    void readStringOption();
    void loopMode();
    void loopModeStoppedByError();
    void readerOff();

private:
    // Starts a reader with the given deck (cards one a line of the deck
    // language) and a window on it, on the card-reading page.
    void StartWith(const QByteArray& deck, const QStringList& arguments = {});
    // Returns Memo2's lines, with text that is empty giving an empty list rather than one empty
    // string. This lets a test compare the result to QStringList() and use size() as a count of
    // card strings.
    QStringList MemoLines() const;
    void ClickStart();

    // The folder holds program/MemoFormat.txt, which the page writes on each run, and any file a
    // test imports. It disappears with the test object.
    QTemporaryDir Folder;
    std::unique_ptr<Omrsim> Reader;
    std::unique_ptr<RecordingWorkbench> Bench;
    // Page is not owned. It points into the window's form and is set anew by each StartWith.
    Page4CardTest* Page = nullptr;
};

void CardTestTest::init()
{
    if (!OmrsimAvailable())
        QSKIP("omrsim is not built");
    QVERIFY(Folder.isValid());
}

void CardTestTest::cleanup()
{
    Bench.reset();
    Reader.reset();
}

void CardTestTest::StartWith(const QByteArray& deck, const QStringList& arguments)
{
    // StartDeckBench fills Reader and Bench. If it fails it marks the test failed, and the early
    // return keeps Bench from being used.
    StartDeckBench(Folder, deck, arguments, Reader, Bench);
    if (QTest::currentTestFailed())
        return;
    // Index 4 selects the card-reading page that StartWith's comment refers to.
    Bench->Find<QTabWidget>("RzPageControl1")->setCurrentIndex(4);
    Page = Bench->Form->findChild<Page4CardTest*>();
    QVERIFY(Page);
    // With the format folder pointed into Folder, the format file the page writes lands at
    // program/MemoFormat.txt, where singleCardRun reads it back.
    Page->MemoFormatFolders = {Folder.filePath(QStringLiteral("program"))};
    // Commands sent while the window starts are dropped here, so each test's TakeCommands returns
    // only what its own clicks sent.
    Bench->TakeCommands();
}

QStringList CardTestTest::MemoLines() const
{
    Page->Memo2->Flush();
    const QString text = Page->Memo2->toPlainText();
    // Lines are split on '\n' only, so a reviewed line keeps any trailing blank, as in "格式文件名稱:
    // <默認> ".
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void CardTestTest::ClickStart()
{
    // The whole run happens inside the click, so every check after ClickStart sees the finished
    // counts. The button must be enabled again once the run is over.
    QTest::mouseClick(Bench->Find<QPushButton>("RzButton9"), Qt::LeftButton);
    QVERIFY(Bench->Find<QPushButton>("RzButton9")->isEnabled());
}

void CardTestTest::reviewAtStartupAndOnEdit()
{
    // With an empty deck nothing is read; only the review of the default format in Memo1 is
    // checked.
    StartWith({});
    QCOMPARE(MemoLines(), (QStringList{"格式文件名稱: <默認> ", "格式文件位置: <默認> ", "", "走紙速度級別: 0",
                                       "格式同步框數: 51", "格式信息路數: 23", "讀卡檢測線:  [001,03-21]",
                                       "讀卡檢測線:  [039,03-21]"}));
    // Every edit of the format reviews it again.
    auto* memo1 = Bench->Find<QPlainTextEdit>("Memo1");
    // The default format has 31 lines, the same count singleCardRun finds as CR LF ends in the
    // written file.
    QCOMPARE(memo1->toPlainText().split('\n').size(), 31);
    // A format that includes the "M 001 0x 21/" line leaves the review empty. The next edit drops
    // that line and brings a review back, with P 3 shown as its fourth line.
    memo1->setPlainText(QStringLiteral("\"B/\"\n\"P 3/\"\n\"M 001 0x 21/\""));
    QCOMPARE(MemoLines(), QStringList());
    memo1->setPlainText(QStringLiteral("\"B/\"\n\"P 3/\""));
    QCOMPARE(MemoLines().value(3), QStringLiteral("走紙速度級別: 3"));
}

void CardTestTest::singleCardRun()
{
    // With RzCheckBox14 cleared, a click reads one card only: FIRST CARD arrives now, and SECOND
    // waits for the next click.
    StartWith("card\nstring FIRST CARD\ncard\nstring SECOND\n");
    Bench->Find<QCheckBox>("RzCheckBox14")->setChecked(false);
    Bench->Find<QCheckBox>("RzCheckBox6")->setChecked(true);
    // Edit5 is set to 7 first, so that its value of 1 afterwards proves the run reset the per-run
    // count.
    Bench->Find<QLineEdit>("Edit5")->setText(QStringLiteral("7"));
    ClickStart();
    const QString formatPath = Folder.filePath(QStringLiteral("program/MemoFormat.txt"));
    // A run opens with "R m/", then "S" with the format file's full path, then the read "R/", the
    // read-back, and a closing "-/" after the single card.
    QCOMPARE(Bench->TakeCommands(), (QList<QByteArray>{"R m/", "S " + formatPath.toUtf8() + "/", "R/", CardReadBack(), "-/"}));
    QCOMPARE(MemoLines(), QStringList{"FIRST CARD"});
    QCOMPARE(Bench->Find<QLineEdit>("Edit5")->text(), QStringLiteral("1"));
    QCOMPARE(Bench->Find<QLineEdit>("Edit3")->text(), QStringLiteral("1"));
    // Edit6 must hold a decimal with exactly two digits after the point, for example "0.42".
    QVERIFY(Bench->Find<QLineEdit>("Edit6")->text().contains(QRegularExpression(QStringLiteral("^\\d+\\.\\d\\d$"))));
    QVERIFY(Bench->Messages.isEmpty());
    QVERIFY(Page->Reference().isEmpty());  // a single card never compares

    // The format file holds Memo1's lines with CR LF ends.
    QFile format(formatPath);
    QVERIFY(format.open(QIODevice::ReadOnly));
    const QByteArray content = format.readAll();
    // The file has 31 CR LF ends, one for each of Memo1's 31 lines. It begins with the default
    // format's first two lines.
    QCOMPARE(content.count("\r\n"), 31);
    QVERIFY(content.startsWith("\"B/\"\r\n\"G 03 02 02 05/\"\r\n"));

    // The next run counts from 1 again; the total goes on.
    ClickStart();
    QCOMPARE(MemoLines(), QStringList{"SECOND"});
    QCOMPARE(Bench->Find<QLineEdit>("Edit5")->text(), QStringLiteral("1"));
    QCOMPARE(Bench->Find<QLineEdit>("Edit3")->text(), QStringLiteral("2"));
}

void CardTestTest::continuousRunStoppedBy16()
{
    // RzCheckBox14 is left as it is, so the run goes on card after card until the card that
    // answers 16.
    StartWith("card\nstring A1\ncard\nstring A2\ncard\nstring A3\ncard 16\n");
    ClickStart();
    QCOMPARE(MemoLines(), (QStringList{"A1", "A2", "A3"}));
    QCOMPARE(Bench->Find<QLineEdit>("Edit5")->text(), QStringLiteral("3"));
    QCOMPARE(Bench->Find<QLineEdit>("Edit3")->text(), QStringLiteral("3"));
    QVERIFY(Bench->Messages.isEmpty());
    // The "16" ends the run at once: no motor stop after it.
    const QList<QByteArray> commands = Bench->TakeCommands();
    // There are four reads: three cards with strings, plus the one whose reply is 16. That read is
    // the last command sent.
    QCOMPARE(commands.count("R/"), 4);
    QCOMPARE(commands.last(), QByteArray("R/"));
    QVERIFY(!commands.contains("-/"));
}

void CardTestTest::replyCodes_data()
{
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<bool>("stopOnError");
    QTest::addColumn<QString>("message");
    // cards is the count in Edit5 and also the number of strings in Memo2, since the failed card
    // adds no string.
    QTest::addColumn<int>("cards");  // counted before the run ended
    // A 07 reply ends the run after C1 when RzCheckBox5 is ticked, and reaches C2 otherwise.
    // Replies 08 and 02 end the run whatever the box says. A 09 reply shows no message and the run
    // goes on.
    QTest::newRow("07 stops") << QByteArray("07") << true << "卡紙錯!" << 1;
    QTest::newRow("07 goes on") << QByteArray("07") << false << "卡紙錯!" << 2;
    QTest::newRow("03 stops") << QByteArray("03") << true << "雙張錯!" << 1;
    QTest::newRow("08 always stops") << QByteArray("08") << false << "通訊錯， 未聯機!" << 1;
    QTest::newRow("02 always stops") << QByteArray("02") << false << "數據溢出!" << 1;
    QTest::newRow("09 is silent") << QByteArray("09") << true << "" << 2;
}

void CardTestTest::replyCodes()
{
    QFETCH(QByteArray, code);
    QFETCH(bool, stopOnError);
    QFETCH(QString, message);
    QFETCH(int, cards);
    // The deck is C1, a card answering the row's code, C2, and a 16 reply that ends the run when
    // it gets that far.
    StartWith("card\nstring C1\ncard " + code + "\ncard\nstring C2\ncard 16\n");
    Bench->Find<QCheckBox>("RzCheckBox5")->setChecked(stopOnError);
    ClickStart();
    const QList<QByteArray> commands = Bench->TakeCommands();
    // The failed card: a motor stop right after its read, and no string.
    const qsizetype failed = commands.indexOf("R/", commands.indexOf("R/") + 1);
    QCOMPARE(commands.value(failed + 1), QByteArray("-/"));
    QCOMPARE(Bench->Find<QLineEdit>("Edit5")->text(), QString::number(cards));
    QCOMPARE(MemoLines().size(), cards);
    if (message.isEmpty()) {
        QVERIFY(Bench->Messages.isEmpty());
    } else {
        // Every message row shows exactly one box with caption 提示 and no icon.
        QCOMPARE(Bench->Messages.size(), 1);
        QCOMPARE(Bench->Messages[0].Text, message);
        QCOMPARE(Bench->Messages[0].Caption, QStringLiteral("提示"));
        QCOMPARE(Bench->Messages[0].Icon, QMessageBox::NoIcon);
    }
}

void CardTestTest::comparison_data()
{
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QString>("text");
    // Each mismatch shows as its position, then the reference character and the read character in
    // brackets. Five entries fill a line, then CR LF follows. Past the reference's end the
    // reference character is a blank. For example, 123456X890 differs only at 7, giving "  7[7,X]
    // ".
    QTest::newRow("position 7") << QByteArray("123456X890") << "  7[7,X] ";
    QTest::newRow("six mismatches")
        << QByteArray("abcdef7890") << "  1[1,a]   2[2,b]   3[3,c]   4[4,d]   5[5,e] \r\n  6[6,f] ";
    QTest::newRow("longer than the reference") << QByteArray("1234567890AB") << " 11[ ,A]  12[ ,B] ";
}

void CardTestTest::comparison()
{
    QFETCH(QByteArray, second);
    QFETCH(QString, text);
    // The first card sets the reference, and the second matches it. The row's card is third, so
    // the run stops there with Edit5 at 3.
    StartWith("card\nstring 1234567890\ncard\nstring 1234567890\ncard\nstring " + second + "\ncard\nstring 1234567890\n");
    Bench->Find<QCheckBox>("RzCheckBox6")->setChecked(true);
    ClickStart();
    QCOMPARE(Page->Reference(), QStringLiteral("1234567890"));
    QCOMPARE(Bench->Find<QLineEdit>("Edit5")->text(), QStringLiteral("3"));
    QCOMPARE(Bench->Messages.size(), 1);
    QCOMPARE(Bench->Messages[0].Text, text);
    QCOMPARE(Bench->Messages[0].Caption, QStringLiteral("對比字串錯"));
    QCOMPARE(Bench->Messages[0].Icon, QMessageBox::Information);
    // One motor stop per mismatch.
    const QList<QByteArray> commands = Bench->TakeCommands();
    // Counting '[' in the message gives the number of mismatches; the six-mismatch row expects six
    // "-/".
    QCOMPARE(commands.count("-/"), text.count(QLatin1Char('[')));

    // The reference survives the run: the next run compares from its first
    // card on (cards 4, 1 and 2 match, card 3 does not).
    Bench->Messages.clear();
    ClickStart();
    QCOMPARE(Bench->Find<QLineEdit>("Edit5")->text(), QStringLiteral("4"));
    QCOMPARE(Bench->Messages.size(), 1);
    QCOMPARE(Bench->Messages[0].Text, text);
}

void CardTestTest::import_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("isFormat");
    // A file opening with a "B/" line is taken as a format. The other is refused.
    QTest::newRow("with B/") << QByteArray("\"B/\"\r\n\"L 051 23 40/\"\r\n") << true;
    QTest::newRow("without B/") << QByteArray("just some notes\r\n") << false;
}

void CardTestTest::import()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, isFormat);
    // Reading REF with comparison on leaves a reference that the import then clears or keeps.
    StartWith("card\nstring REF\ncard 16\n");
    // A reference from an earlier run.
    Bench->Find<QCheckBox>("RzCheckBox6")->setChecked(true);
    ClickStart();
    QCOMPARE(Page->Reference(), QStringLiteral("REF"));

    // The file goes under forms/, so the review's location line can be checked against that
    // folder, ending in '/'.
    const QString path = Folder.filePath(QStringLiteral("forms/exam.txt"));
    QVERIFY(QDir().mkpath(Folder.filePath(QStringLiteral("forms"))));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    // Replacing ChooseFormatFile skips the file dialog; the lambda hands back the path as the
    // user's choice.
    Page->ChooseFormatFile = [path] { return path; };
    Bench->Messages.clear();
    QTest::mouseClick(Bench->Find<QPushButton>("RzButton15"), Qt::LeftButton);
    // Memo1 shows the file's text with CR LF turned into LF. This holds for the refused file too.
    QCOMPARE(Bench->Find<QPlainTextEdit>("Memo1")->toPlainText().trimmed(),
             QString::fromUtf8(content).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed());
    // An accepted format clears the reference. The review shows the file's name and folder, and
    // the values 51 and 23 from its "L 051 23 40/" line.
    if (isFormat) {
        QVERIFY(Bench->Messages.isEmpty());
        QVERIFY(Page->Reference().isEmpty());
        QCOMPARE(MemoLines().mid(0, 2), (QStringList{"格式文件名稱: exam.txt",
                                                      "格式文件位置: " + Folder.filePath(QStringLiteral("forms")) + "/"}));
        QCOMPARE(MemoLines().mid(4), (QStringList{"格式同步框數: 51", "格式信息路數: 23"}));
    } else {
        // A refused file gives one warning box, and the reference from the earlier run stays.
        QCOMPARE(Bench->Messages.size(), 1);
        QCOMPARE(Bench->Messages[0].Text, QStringLiteral("非格式文件!"));
        QCOMPARE(Bench->Messages[0].Caption, QStringLiteral("提示"));
        QCOMPARE(Bench->Messages[0].Icon, QMessageBox::Warning);
        QCOMPARE(Page->Reference(), QStringLiteral("REF"));
    }
    // Nothing chosen: nothing changes.
    Page->ChooseFormatFile = [] { return QString(); };
    const QString before = Bench->Find<QPlainTextEdit>("Memo1")->toPlainText();
    QTest::mouseClick(Bench->Find<QPushButton>("RzButton15"), Qt::LeftButton);
    QCOMPARE(Bench->Find<QPlainTextEdit>("Memo1")->toPlainText(), before);
}

void CardTestTest::overlongLineRefused()
{
    StartWith("card\nstring REF\ncard 16\n");
    const QString before = Bench->Find<QPlainTextEdit>("Memo1")->toPlainText();
    // A line of a megabyte froze the window for minutes while the text field laid it out.
    const QString path = Folder.filePath(QStringLiteral("long.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The D line carries 1 << 20, that is 1,048,576, digits. The file still opens with "B/", yet
    // it is refused.
    file.write("\"B/\"\r\n\"D 01 " + QByteArray(1 << 20, '9') + "/\"\r\n");
    file.close();
    Page->ChooseFormatFile = [path] { return path; };
    Bench->Messages.clear();
    QTest::mouseClick(Bench->Find<QPushButton>("RzButton15"), Qt::LeftButton);
    QCOMPARE(Bench->Messages.size(), 1);
    QCOMPARE(Bench->Messages[0].Text, QStringLiteral("非格式文件!"));
    // Neither Memo1 nor the review moves: the name line still shows the default format.
    QCOMPARE(Bench->Find<QPlainTextEdit>("Memo1")->toPlainText(), before);
    QCOMPARE(MemoLines().mid(0, 1), QStringList{"格式文件名稱: <默認> "});
}

void CardTestTest::readStringOption()
{
    StartWith("card\nstring S1\ncard\nstring S2\ncard 16\n");
    auto* readString = Bench->Find<QCheckBox>("RzCheckBox2");
    auto* compare = Bench->Find<QCheckBox>("RzCheckBox6");
    compare->setChecked(true);
    // Unticking RzCheckBox2 also disables and clears RzCheckBox6. Ticking it again enables
    // RzCheckBox6 but leaves it cleared.
    QTest::mouseClick(readString, Qt::LeftButton);
    QVERIFY(!readString->isChecked());
    QVERIFY(!compare->isEnabled());
    QVERIFY(!compare->isChecked());
    ClickStart();
    // With string reading off, no read-back is sent and Memo2 stays empty, yet both cards are
    // still counted in Edit5.
    QVERIFY(MemoLines().isEmpty());
    QVERIFY(!Bench->TakeCommands().contains(CardReadBack()));
    QCOMPARE(Bench->Find<QLineEdit>("Edit5")->text(), QStringLiteral("2"));
    QTest::mouseClick(readString, Qt::LeftButton);
    QVERIFY(compare->isEnabled());
    QVERIFY(!compare->isChecked());
}

void CardTestTest::loopMode()
{
    // In loop mode a 16 reply only pauses, so the deck repeats and Memo2 fills as L1, L2, L1, L2.
    StartWith("card\nstring L1\ncard 16\ncard\nstring L2\n");
    auto* loop = Bench->Find<QCheckBox>("RzCheckBox13");
    auto* loopButton = Bench->Find<QPushButton>("RzButton46");
    auto* startButton = Bench->Find<QPushButton>("RzButton9");
    // RzCheckBox13 and RzButton46 start hidden. Ticking the box disables the four options and
    // shows RzButton46 in place of RzButton9.
    QVERIFY(!loop->isVisible());
    QVERIFY(!loopButton->isVisible());
    loop->click();
    for (const char* option : {"RzCheckBox14", "RzCheckBox2", "RzCheckBox5", "RzCheckBox6"})
        QVERIFY2(!Bench->Find<QCheckBox>(option)->isEnabled(), option);
    QVERIFY(loopButton->isVisible());
    QVERIFY(!startButton->isVisible());
    QCOMPARE(loopButton->text(), Start);

    // Stopped from outside once a few cards are in: "16" is only a pause.
    connect(Bench->Find<QLineEdit>("Edit5"), &QLineEdit::textChanged, this, [loopButton](const QString& count) {
        // singleShot(0) queues the click, so it is handled while the running click waits for the
        // reader, like a user's second click.
        if (count == QLatin1String("5"))
            QTimer::singleShot(0, loopButton, [loopButton] { loopButton->click(); });
    });
    loopButton->click();
    QCOMPARE(loopButton->text(), Start);
    const QList<QByteArray> commands = Bench->TakeCommands();
    // A loop run opens with "R m/" and "EWR/", sends "LWR/" when it is stopped, and sends no "-/".
    QCOMPARE(commands.mid(0, 2), (QList<QByteArray>{"R m/", "EWR/"}));
    QVERIFY(commands.mid(2).contains("LWR/"));
    QVERIFY(!commands.contains("-/"));
    QCOMPARE(MemoLines().mid(0, 4), (QStringList{"L1", "L2", "L1", "L2"}));
    // At least five cards: more may arrive before the queued stop click is handled.
    QVERIFY(Bench->Find<QLineEdit>("Edit5")->text().toInt() >= 5);
    QVERIFY(Bench->Messages.isEmpty());

    // Unticking the mode while it runs stops it.
    connect(Bench->Find<QLineEdit>("Edit5"), &QLineEdit::textChanged, this, [loop](const QString& count) {
        // At a count of 2, unticking RzCheckBox13 ends the run. It also brings back RzButton9 and
        // re-enables the four options.
        if (count == QLatin1String("2"))
            QTimer::singleShot(0, loop, [loop] { loop->click(); });
    });
    loopButton->click();
    QCOMPARE(loopButton->text(), Start);
    QVERIFY(!loopButton->isVisible());
    QVERIFY(startButton->isVisible());
    for (const char* option : {"RzCheckBox14", "RzCheckBox2", "RzCheckBox5", "RzCheckBox6"})
        QVERIFY2(Bench->Find<QCheckBox>(option)->isEnabled(), option);
    QVERIFY(Bench->TakeCommands().contains("LWR/"));
}

void CardTestTest::loopModeStoppedByError()
{
    // In loop mode the 07 reply brings 卡紙同步錯!, not the 卡紙錯! that replyCodes sees for the same
    // code.
    StartWith("card\nstring E1\ncard 07\n");
    Bench->Find<QCheckBox>("RzCheckBox13")->click();
    auto* loopButton = Bench->Find<QPushButton>("RzButton46");
    loopButton->click();
    QCOMPARE(Bench->Messages.size(), 1);
    QCOMPARE(Bench->Messages[0].Text, QStringLiteral("卡紙同步錯!"));
    // An error leaves the mode on until the next click.
    QCOMPARE(loopButton->text(), Stop);
    QList<QByteArray> commands = Bench->TakeCommands();
    // The error ends with "-/" and no "LWR/". The next click sends only "R m/" and "LWR/" and
    // turns the mode off.
    QCOMPARE(commands.last(), QByteArray("-/"));
    QVERIFY(!commands.contains("LWR/"));
    loopButton->click();
    QCOMPARE(loopButton->text(), Start);
    QCOMPARE(Bench->TakeCommands(), (QList<QByteArray>{"R m/", "LWR/"}));
}

void CardTestTest::readerOff()
{
    StartWith({});
    // With the reader stopped, only "R m/" goes out before the page reports that the link is down.
    Reader->Stop();
    ClickStart();
    QCOMPARE(Bench->Messages.size(), 1);
    QCOMPARE(Bench->Messages[0].Text, QStringLiteral("通訊錯 未聯機。  檢查電源線與數據線！"));
    QCOMPARE(Bench->TakeCommands(), QList<QByteArray>{"R m/"});
}

QTEST_MAIN(CardTestTest)
#include "tst_card_test.moc"
