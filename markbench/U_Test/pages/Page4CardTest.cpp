/*
 * Runs the combined card-reading test. Memo1 holds the editable card format and Memo2, a CardLog,
 * shows the review of that format and then the strings read. A run first writes Memo1 to
 * "MemoFormat.txt" through LoadFormat and names that path to the reader with an "S" command. It
 * then sends "R/" once per card, reads the string back when asked, counts and times each card that
 * succeeds, and can compare each string with CompareReference. ReadingRun sits behind RzButton9,
 * and LoopRun behind RzButton46, which is shown only while RzCheckBox13 is ticked. Both loops pump
 * Session.ProcessMessages, so that stop clicks and unticks reach them during a run.
 */
#include "Page4CardTest.h"

#include "CardFormatReview.h"
#include "CardLog.h"
#include "CardRunRules.h"
#include "MemoFormatFile.h"
#include "ReaderSession.h"
#include "ReplyText.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// RzButton46 keeps its running state in its caption, which is compared with these texts later, so
// both captions must come only from StartCaption and StopCaption.
QString StartCaption() { return Page4CardTest::tr("開始讀卡"); }
QString StopCaption() { return Page4CardTest::tr("停止讀卡"); }
QString Hint() { return Page4CardTest::tr("提示"); }
// What markdev answers when it finds no reader.
const QByteArray NoReaderReply("08");
// A format file is a few kilobytes; more than this is not read.
constexpr qint64 FormatFileLimit = 1 << 20;
// No statement is longer than one message; a longer line would take the
// text field minutes to lay out.
constexpr qsizetype FormatLineLimit = 1 << 16;

// Both '\n' and '\r' end a line, and the loop runs up to size() inclusive so that a last line with
// no break is measured too. For "ab\r\ncde", the breaks at 2 and 3 give lengths 2 and 0, and the
// end at 7 gives 7 - 4 = 3, so the result is 3. Empty text gives 0.
qsizetype LongestLine(const QByteArray& text)
{
    qsizetype longest = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
            longest = std::max(longest, i - start);
            start = i + 1;
        }
    }
    return longest;
}

QCheckBox* NewCheckBox(const char* name, const QString& caption, bool checked, QWidget* parent)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    box->setChecked(checked);
    return box;
}

QPushButton* NewButton(const char* name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// The caller decides whether the counter can be edited. Edit3, the running total, is the only one
// created editable.
QLineEdit* NewCounter(const char* name, const QString& text, bool readOnly, QWidget* parent)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(readOnly);
    edit->setFixedWidth(100);
    return edit;
}
}  // namespace

QString Page4CardTest::Caption()
{
    return tr(" 綜合測試 ");
}

Page4CardTest::Page4CardTest(ReaderSession& session, QWidget* parent)
    : QWidget(parent), Session(session)
{
    // Memo1 starts with DefaultCardFormat. ChooseFormatFile's default accepts only an existing
    // .txt file and returns an empty string when the dialog is cancelled.
    setObjectName(QStringLiteral("TabSheet5"));
    MemoFormatFolders = ::MemoFormatFolders();
    ChooseFormatFile = [this] {
        QFileDialog dialog(this);
        dialog.setObjectName(QStringLiteral("OpenDialog1"));
        dialog.setNameFilter(tr("格式文件(*.txt)"));
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                      : QString();
    };

    auto* group = new QGroupBox(tr("綜合測試"), this);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(group);
    auto* layout = new QGridLayout(group);
    layout->addWidget(new QLabel(tr("檢測讀取字符情況"), group), 0, 0, 1, 2);

    Memo1 = new QPlainTextEdit(group);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setPlainText(DefaultCardFormat().join(QLatin1Char('\n')));
    Memo2 = new CardLog(group);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    layout->addWidget(Memo1, 1, 0);
    layout->addWidget(Memo2, 1, 1);

    auto* controls = new QHBoxLayout;
    RzButton15 = NewButton("RzButton15", tr("匯入格式文件"), group);
    RzButton9 = NewButton("RzButton9", StartCaption(), group);
    // RzButton46 starts with the same caption as RzButton9 and stays hidden until
    // RzCheckBox13Click shows it in loop mode.
    RzButton9->setDefault(true);
    RzButton46 = NewButton("RzButton46", StartCaption(), group);
    RzButton46->hide();
    RzCheckBox14 = NewCheckBox("RzCheckBox14", tr("連續讀卡"), true, group);
    RzCheckBox2 = NewCheckBox("RzCheckBox2", tr("讀取字串"), true, group);
    RzCheckBox5 = NewCheckBox("RzCheckBox5", tr("錯誤停機"), true, group);
    RzCheckBox6 = NewCheckBox("RzCheckBox6", tr("對比字符串"), false, group);
    RzCheckBox13 = NewCheckBox("RzCheckBox13", tr("迴圈讀卡"), false, group);
    RzCheckBox13->hide();
    Edit3 = NewCounter("Edit3", QStringLiteral("0"), false, group);
    Edit5 = NewCounter("Edit5", QStringLiteral("0"), true, group);
    Edit6 = NewCounter("Edit6", QStringLiteral("0.00"), true, group);
    for (QWidget* control : {static_cast<QWidget*>(RzButton15), static_cast<QWidget*>(RzButton9),
                             static_cast<QWidget*>(RzButton46), static_cast<QWidget*>(RzCheckBox14),
                             static_cast<QWidget*>(RzCheckBox2), static_cast<QWidget*>(RzCheckBox5),
                             static_cast<QWidget*>(RzCheckBox6), static_cast<QWidget*>(RzCheckBox13)})
        controls->addWidget(control);
    controls->addStretch();
    auto* counters = new QHBoxLayout;
    counters->addStretch();
    const auto labelled = [&](const QString& label, QLineEdit* edit) {
        counters->addWidget(new QLabel(label, group));
        counters->addWidget(edit);
    };
    labelled(tr("累計"), Edit3);
    labelled(tr("本次"), Edit5);
    labelled(tr("每秒"), Edit6);
    counters->addWidget(new QLabel(tr("張"), group));
    layout->addLayout(controls, 2, 0, 1, 2);
    layout->addLayout(counters, 3, 0, 1, 2);

    // Every edit of Memo1, including the setPlainText an import does, rebuilds the review. This
    // signal is connected after the default text is set, so the default text itself is not
    // reviewed here.
    connect(Memo1, &QPlainTextEdit::textChanged, this, &Page4CardTest::CheckFormatFile);
    connect(RzButton15, &QPushButton::clicked, this, &Page4CardTest::RzButton15Click);
    connect(RzButton9, &QPushButton::clicked, this, &Page4CardTest::RzButton9Click);
    connect(RzButton46, &QPushButton::clicked, this, &Page4CardTest::RzButton46Click);
    connect(RzCheckBox2, &QCheckBox::clicked, this, &Page4CardTest::RzCheckBox2Click);
    connect(RzCheckBox13, &QCheckBox::clicked, this, &Page4CardTest::RzCheckBox13Click);
    // What ends a run reaches the page in the middle of a card's command:
    // unticking "連續讀卡", and the loop's button while it reads "停止讀卡".
    Session.LetThroughDuringCommands(RzCheckBox14);
    // The loop button gets through only while its caption reads StopCaption, that is, only while
    // it would stop a loop.
    Session.LetThroughDuringCommands(RzButton46, [this] { return RzButton46->text() == StopCaption(); });
}

void Page4CardTest::ResetCardCount()
{
    // Only the stored total resets. Edit3 keeps showing its old number until the next card is
    // counted.
    TotalCardCount = 0;
}

void Page4CardTest::CheckFormatFile()
{
    // Before any import ChosenFile is empty; afterwards it is the path last accepted by
    // RzButton15Click.
    Memo2->SetLines(FormatReview(Memo1->toPlainText(), ChosenFile));
}

// At most FormatFileLimit bytes are read. A file with a line longer than FormatLineLimit is
// refused before Memo1 or ChosenFile change. A file that cannot be opened still becomes ChosenFile
// but leaves Memo1's text as it was. Whether or not a file was chosen, the current Memo1 text is
// judged next: empty text does nothing, text containing "B/" is reviewed and clears
// CompareReference, and any other text draws a warning.
void Page4CardTest::RzButton15Click()
{
    const QString path = ChooseFormatFile ? ChooseFormatFile() : QString();
    if (!path.isEmpty()) {
        QFile file(path);
        const QByteArray content = file.open(QIODevice::ReadOnly) ? file.read(FormatFileLimit) : QByteArray();
        if (LongestLine(content) > FormatLineLimit) {
            Session.ShowMessage(tr("非格式文件!"), Hint(), QMessageBox::Warning);
            return;
        }
        ChosenFile = path;
        if (file.isOpen())
            Memo1->setPlainText(QString::fromUtf8(content));
    }
    const QString text = Memo1->toPlainText().trimmed();
    if (text.isEmpty())
        return;
    if (text.contains(QStringLiteral("B/"))) {
        CheckFormatFile();
        CompareReference.clear();
    } else {
        Session.ShowMessage(tr("非格式文件!"), Hint(), QMessageBox::Warning);
    }
}

void Page4CardTest::RzCheckBox2Click()
{
    // Comparison needs the string read back, so unticking "讀取字串" also unticks and disables
    // "對比字符串".
    RzCheckBox6->setEnabled(RzCheckBox2->isChecked());
    if (!RzCheckBox2->isChecked())
        RzCheckBox6->setChecked(false);
}

bool Page4CardTest::LoadFormat()
{
    // WriteMemoFormat tries MemoFormatFolders in turn and returns the path it wrote, or an empty
    // string when none took the file. The reader's reply to the "S" command is not checked.
    const QString path = WriteMemoFormat(Memo1->toPlainText().split(QLatin1Char('\n')), MemoFormatFolders);
    if (path.isEmpty()) {
        Session.ShowMessage(tr("無法寫入格式文件 MemoFormat.txt!"), Hint(), QMessageBox::Warning);
        return false;
    }
    Session.SendCommand("S " + path.toUtf8() + "/");
    return true;
}

// runCount belongs to the current run and TotalCardCount to the whole session. Edit6 shows the
// rate worked out from this one card's elapsed time, not from the whole run.
void Page4CardTest::CountCard(int& runCount, qint64 elapsedNanoseconds)
{
    ++runCount;
    ++TotalCardCount;
    Edit5->setText(QString::number(runCount));
    Edit3->setText(QString::number(TotalCardCount));
    Edit6->setText(CardRateText(elapsedNanoseconds));
}

std::optional<QByteArray> Page4CardTest::FetchCardString()
{
    // When ReadBack fails nothing is logged. Otherwise the text ReplyTextOf extracts from
    // ReplyBuffer is added to Memo2 as Latin-1.
    if (!Session.ReadBack(500, false))
        return std::nullopt;
    const QByteArray text = ReplyTextOf(Session.ReplyBuffer.data(), Session.ReplyBuffer.size());
    Memo2->AddLine(QString::fromLatin1(text));
    return text;
}

bool Page4CardTest::FailedCardEndsRun(const QByteArray& reply, bool loopMode)
{
    // "-/" is sent for every failed card before the outcome is judged. ReplyCodeOutcome then
    // decides from the reply code, the "錯誤停機" box and the loop mode.
    Session.SendOnly("-/");
    const CardReplyOutcome outcome = ReplyCodeOutcome(ReplyCode(reply), reply, RzCheckBox5->isChecked(), loopMode);
    if (!outcome.Message.isEmpty())
        Session.ShowMessage(outcome.Message, Hint(), QMessageBox::NoIcon);
    return outcome.EndsRun;
}

void Page4CardTest::RzButton9Click()
{
    // Events are pumped during the run, so the button is disabled to keep a second click from
    // starting a nested run. Memo2 is flushed however the run ended.
    RzButton9->setEnabled(false);
    ReadingRun();
    Memo2->Flush();
    RzButton9->setEnabled(true);
}

void Page4CardTest::ReadingRun()
{
    // When the reader is offline, or the format cannot be written, nothing else happens. In both
    // of those cases the rate and the log are left untouched or only just cleared.
    if (!Session.CheckOnline())
        return;
    Edit6->setText(QStringLiteral("0.00"));
    Memo2->Clear();
    if (!LoadFormat())
        return;
    int runCount = 0;
    // A run also ends when the window closes: nothing could stop it then.
    while (window()->isVisible()) {
        // The clock restarts for each card, so the rate covers one "R/" command plus its string
        // read-back.
        QElapsedTimer clock;
        clock.start();
        QByteArray reply = Session.SendCommand("R/");
        if (!IsSuccessReply(reply)) {
            // "16": no card came, the run ends at once and silently.
            if (reply.startsWith("16") || FailedCardEndsRun(reply, false))
                return;
            // A failed card that does not end the run is not counted, and the next card is tried.
            continue;
        }
        if (RzCheckBox2->isChecked()) {
            const std::optional<QByteArray> text = FetchCardString();
            // The reader went away before the string was read: a card read
            // that failed with "08", not a card with the string "08".
            if (!text) {
                if (FailedCardEndsRun(NoReaderReply, false))
                    return;
                continue;
            }
            // From here on the string replaces the reply, so the comparison below works on the
            // card's string.
            reply = *text;
        }
        CountCard(runCount, clock.nsecsElapsed());
        // Pumping here lets an untick of "連續讀卡" made during the card reach the check just below,
        // so the run ends after the current card.
        Session.ProcessMessages();
        if (!RzCheckBox14->isChecked()) {
            Session.SendOnly("-/");
            return;
        }
        if (!RzCheckBox6->isChecked())
            continue;
        // A reference that is only whitespace counts as empty. The first card read with comparison
        // on becomes the reference and is not compared itself.
        if (CompareReference.trimmed().isEmpty()) {
            CompareReference = TrimmedText(reply);
            continue;
        }
        const ComparisonResult comparison = CompareWithReference(CompareReference, reply);
        // One "-/" is sent for each mismatch, so none are sent when Mismatches is 0. Any
        // comparison text at all ends the run with that text shown.
        for (int i = 0; i < comparison.Mismatches; ++i)
            Session.SendOnly("-/");
        if (!comparison.Text.trimmed().isEmpty()) {
            Session.ShowMessage(comparison.Text, tr("對比字串錯"), QMessageBox::Information);
            return;
        }
    }
}

void Page4CardTest::RzCheckBox13Click()
{
    // Loop mode disables the ordinary run's options and swaps which start button is visible.
    // Leaving loop mode while a loop runs clicks RzButton46, which sends "LWR/" and lets LoopRun
    // end.
    const bool loop = RzCheckBox13->isChecked();
    for (QCheckBox* option : {RzCheckBox14, RzCheckBox2, RzCheckBox5})
        option->setEnabled(!loop);
    RzCheckBox6->setEnabled(!loop && RzCheckBox2->isChecked());
    RzButton46->setVisible(loop);
    RzButton9->setVisible(!loop);
    if (!loop && RzButton46->text() == StopCaption())
        RzButton46->click();
}

void Page4CardTest::RzButton46Click()
{
    if (!Session.CheckOnline())
        return;
    // The caption is the state. A click while it reads "停止讀卡" only restores the caption and sends
    // "LWR/", and the LoopRun already running sees the new caption at its next check. A click
    // while it reads "開始讀卡" runs LoopRun inside this call until the loop stops.
    if (RzButton46->text() != StartCaption()) {
        RzButton46->setText(StartCaption());
        Session.SendCommand("LWR/");
        return;
    }
    RzButton46->setText(StopCaption());
    Session.SendCommand("EWR/");
    Edit6->setText(QStringLiteral("0.00"));
    Memo2->Clear();
    if (LoadFormat())
        LoopRun();
    Memo2->Flush();
}

void Page4CardTest::LoopRun()
{
    int runCount = 0;
    while (RzButton46->text() == StopCaption() && window()->isVisible()) {
        QElapsedTimer clock;
        clock.start();
        const QByteArray reply = Session.SendCommand("R/");
        // The stop click can arrive while "R/" is in flight, so the caption is checked again right
        // away. The reply to that last command is then neither counted nor judged.
        if (RzButton46->text() == StartCaption())
            break;
        // In loop mode the string is always fetched, whatever RzCheckBox2 says, and only once per
        // card. A success whose string never arrived is judged as "08". A "16" reply neither
        // counts nor ends the loop.
        if (IsSuccessReply(reply) && FetchCardString()) {
            CountCard(runCount, clock.nsecsElapsed());
        } else if (IsSuccessReply(reply)) {
            if (FailedCardEndsRun(NoReaderReply, true))
                break;
        } else if (!reply.startsWith("16") && FailedCardEndsRun(reply, true)) {
            break;
        }
        // Also while no card comes ("16"): the stop button must get through.
        Session.ProcessMessages();
    }
}
