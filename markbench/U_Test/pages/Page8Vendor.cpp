/*
 * Builds the vendor page by hand and marks every control of the vendor lock with the Tag property,
 * so InitComponent can enable or disable them together. Reading the challenge fills Edit9. Typing
 * eight characters into Edit8 enables the verify button, and an accepted answer unlocks the tagged
 * controls. Reads go through ReadData, which checks the session is online, queries the reader and
 * hands back the session's reply bytes. Writes send one command and report the reply that
 * IsSuccessReply judges. After a serial number is written, the page reads the challenge again and
 * verifies it again.
 */
#include "Page8Vendor.h"

#include "OemText.h"
#include "ReaderSession.h"
#include "ReplyText.h"
#include "TypingLimit.h"
#include "VendorFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {
// Controls of the vendor lock carry this property with the value 1.
constexpr const char* TagProperty = "Tag";
}

QString Page8Vendor::Caption()
{
    return tr("編程模式");
}

// Now defaults to the PC's current time. Session is held by reference, so the session must outlive
// the page.
Page8Vendor::Page8Vendor(ReaderSession& session, QWidget* parent)
    : QWidget(parent), Now([] { return QDateTime::currentDateTime(); }), Session(session)
{
    setObjectName(QStringLiteral("TabSheet9"));
    // Sets the object name and geometry. With locked set, it also puts Tag = 1 on the widget,
    // which is what InitComponent looks for. It returns the widget so calls can be chained.
    auto named = [](QWidget* widget, const char* name, const QRect& geometry, bool locked = false) {
        widget->setObjectName(QString::fromLatin1(name));
        widget->setGeometry(geometry);
        if (locked)
            widget->setProperty(TagProperty, 1);
        return widget;
    };
    auto label = [](QWidget* box, const QString& text, const QRect& geometry) {
        (new QLabel(text, box))->setGeometry(geometry);
    };
    // Creates a button, names it through named, and connects its click to the given member handler
    // of this page.
    auto button = [this, &named](QWidget* box, const char* name, const QString& caption, const QRect& geometry,
                                 void (Page8Vendor::*handler)(), bool locked = false) {
        auto* b = new QPushButton(caption, box);
        named(b, name, geometry, locked);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };

    auto* lock = new QGroupBox(tr("廠商編程模式"), this);
    lock->setGeometry(4, 4, 761, 90);
    label(lock, tr("廠商編程設置"), {16, 24, 120, 20});
    Edit9 = new QLineEdit(lock);
    named(Edit9, "Edit9", {16, 50, 120, 24});
    Edit8 = new QLineEdit(lock);
    named(Edit8, "Edit8", {150, 50, 120, 24});
    // Edit8 holds at most eight characters. eventFilter drops keys that are not answer keys, and
    // Edit8Change enables verification once eight characters are present.
    Edit8->setMaxLength(8);
    Edit8->installEventFilter(this);
    connect(Edit8, &QLineEdit::textChanged, this, &Page8Vendor::Edit8Change);
    button(lock, "RzButton20", tr("讀取Key"), {290, 46, 110, 30}, &Page8Vendor::RzButton20Click);
    RzButton21 = button(lock, "RzButton21", tr("驗證Key"), {410, 46, 110, 30},
                        &Page8Vendor::RzButton21Click);
    // Verification stays off until Edit8Change sees exactly eight characters after trimming.
    RzButton21->setEnabled(false);

    auto* settings = new QGroupBox(tr("廠商設置"), this);
    settings->setGeometry(4, 100, 761, 390);
    Edit25 = new QLineEdit(settings);
    // Edit25 is tagged, so InitComponent disables it too. The end of the constructor enables it
    // again.
    named(Edit25, "Edit25", {16, 28, 180, 24}, true);
    Edit25->setReadOnly(true);
    button(settings, "RzButton47", tr("<< 同步當前OMR 時間"), {206, 24, 170, 30},
           &Page8Vendor::RzButton47Click);
    Edit26 = new QLineEdit(settings);
    named(Edit26, "Edit26", {400, 28, 180, 24}, true);
    Edit26->setReadOnly(true);
    Edit26->hide();
    button(settings, "RzButton48", QString(), {590, 24, 80, 30}, &Page8Vendor::RzButton48Click)->hide();

    label(settings, tr("序列號"), {16, 70, 60, 24});
    Edit7 = new QLineEdit(settings);
    named(Edit7, "Edit7", {80, 70, 120, 24}, true);
    // Eight characters typed at most; the next serial number after a write
    // is shown whole, however long.
    SerialLimit = new TypingLimit(8, Edit7);
    // Kept so that a successful verification can move focus here. It is tagged, so it stays locked
    // until then.
    RzButton29 = button(settings, "RzButton29", tr("寫入"), {206, 66, 80, 30},
                        &Page8Vendor::RzButton29Click, true);
    label(settings, tr("總讀卡數"), {320, 70, 70, 24});
    Edit13 = new QLineEdit(settings);
    named(Edit13, "Edit13", {390, 70, 120, 24});
    Edit13->setMaxLength(10);
    button(settings, "RzButton31", tr("讀出"), {516, 66, 80, 30}, &Page8Vendor::RzButton31Click)
        ->setDefault(true);

    // Every check box made here is tagged and belongs to the vendor lock.
    auto check = [this, &named, settings](const char* name, const QString& caption, const QRect& geometry,
                                          bool checked) {
        auto* box = new QCheckBox(caption, settings);
        named(box, name, geometry, true);
        box->setChecked(checked);
        return box;
    };
    RzCheckBox8 = check("RzCheckBox8", tr("開啟讀取條形碼"), {16, 112, 150, 24}, false);
    connect(RzCheckBox8, &QCheckBox::clicked, this, &Page8Vendor::RzCheckBox8Click);
    RzComboBox2 = new QComboBox(settings);
    named(RzComboBox2, "RzComboBox2", {170, 112, 120, 24});
    RzComboBox2->addItem(tr("貿易128C"));
    // The combo box is untagged, so InitComponent never switches it. RzCheckBox8Click keeps it in
    // step with its box, which starts unticked.
    RzComboBox2->setEnabled(false);
    check("RzCheckBox9", tr("打開從光電感測器"), {16, 142, 150, 24}, false);
    check("RzCheckBox11", tr("啟用溫度感應器"), {16, 172, 150, 24}, true);
    check("RzCheckBox1", tr("啟用USB"), {16, 202, 150, 24}, false);
    check("RzCheckBox10", tr("啟用網絡"), {16, 232, 150, 24}, false);
    RzCheckBox7 = check("RzCheckBox7", tr("開啟自動休眠"), {16, 262, 150, 24}, true);
    connect(RzCheckBox7, &QCheckBox::clicked, this, &Page8Vendor::RzCheckBox7Click);
    RzSpinEdit4 = new QSpinBox(settings);
    named(RzSpinEdit4, "RzSpinEdit4", {170, 262, 80, 24});
    // The sleep value ranges from 0 to 60 and starts at 2. It is untagged and follows RzCheckBox7
    // only when RzCheckBox7Click runs. That happens after verification, so it stays disabled even
    // though the box starts ticked.
    RzSpinEdit4->setRange(0, 60);
    RzSpinEdit4->setValue(2);
    RzSpinEdit4->setEnabled(false);
    button(settings, "RzButton28", tr("保存設置(&S)"), {16, 300, 140, 32}, &Page8Vendor::RzButton28Click,
           true);

    Memo5 = new QPlainTextEdit(settings);
    named(Memo5, "Memo5", {320, 112, 420, 220}, true);
    button(settings, "RzButton45", tr("寫入OEM信息(&O)"), {600, 340, 140, 32},
           &Page8Vendor::RzButton45Click, true);

    // Locked at start; the two clock displays stay enabled.
    InitComponent(false);
    Edit25->setEnabled(true);
    Edit26->setEnabled(true);
}

void Page8Vendor::ShowTime(const QDateTime& now)
{
    // Shown with the system locale's short date and time format.
    Edit25->setText(QLocale::system().toString(now, QLocale::ShortFormat));
}

void Page8Vendor::InitComponent(bool enabled)
{
    // findChildren searches recursively, so widgets inside the group boxes are found. A widget
    // without the property reads as 0 and is left alone.
    for (QWidget* widget : findChildren<QWidget*>())
        if (widget->property(TagProperty).toInt() == 1)
            widget->setEnabled(enabled);
}

bool Page8Vendor::eventFilter(QObject* watched, QEvent* event)
{
    // Edit8 takes hexadecimal digits and backspace; other characters are
    // dropped. Keys without a character (arrows, delete) work as usual.
    if (watched == Edit8 && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (!text.isEmpty() && !IsAnswerKey(text.front()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Page8Vendor::Edit8Change()
{
    // Focus moves to the verify button only when it changes from disabled to enabled. Edits that
    // keep it enabled leave the focus where it is.
    const bool wasEnabled = RzButton21->isEnabled();
    RzButton21->setEnabled(Edit8->text().trimmed().size() == 8);
    if (!wasEnabled && RzButton21->isEnabled())
        RzButton21->setFocus();
}

// The returned pointer points into the session's ReplyBuffer and is not a copy. Callers use it at
// once.
const unsigned char* Page8Vendor::ReadData(const QByteArray& command,
                                           const std::function<QString(const QByteArray&)>& failure)
{
    if (!Session.CheckOnline())
        return nullptr;
    const QByteArray reply = Session.Query(command, 100, true);
    // failure receives the rejected reply, so a message can quote it, as RzButton31Click does.
    if (!IsSuccessReply(reply)) {
        Session.ShowMessage(failure(reply), PlainMessageCaption(), QMessageBox::NoIcon);
        return nullptr;
    }
    return reinterpret_cast<const unsigned char*>(Session.ReplyBuffer.data());
}

void Page8Vendor::RzButton20Click()
{
    const auto failure = [](const QByteArray&) { return tr("讀取Key 錯誤!"); };
    // On success, ChallengeText turns the reply bytes into the challenge shown in Edit9.
    if (const unsigned char* bytes = ReadData("R gpk/", failure))
        Edit9->setText(ChallengeText(bytes));
}

void Page8Vendor::RzButton21Click()
{
    if (!Session.CheckOnline())
        return;
    // The trimmed answer from Edit8 is sent as Latin-1 between "W spk " and the closing "/".
    const QByteArray reply = Session.SendCommand("W spk " + Edit8->text().trimmed().toLatin1() + "/");
    if (IsSuccessReply(reply)) {
        // Unlocking enables only the tagged widgets. The two check-box handlers then run so the
        // untagged spin box and combo box follow their boxes' current states.
        InitComponent(true);
        RzCheckBox7Click();
        RzCheckBox8Click();
        RzButton29->setFocus();
    } else {
        // A rejected answer locks the tagged controls again, even if an earlier verification had
        // unlocked them.
        InitComponent(false);
        Session.ShowMessage(tr("驗證失敗!"), PlainMessageCaption(), QMessageBox::NoIcon);
    }
}

void Page8Vendor::RzButton29Click()
{
    if (!Session.CheckOnline())
        return;
    // SerialNumberOf gives nothing when the text is not a valid decimal number. In that case the
    // error names the trimmed text and nothing is sent.
    const auto number = SerialNumberOf(Edit7->text());
    if (!number) {
        Session.ShowMessage(tr("序列號不是有效的十進位整數: %1").arg(Edit7->text().trimmed()),
                            PlainMessageCaption(), QMessageBox::Critical);
        return;
    }
    if (!IsSuccessReply(Session.SendCommand(SerialNumberCommand(*number)))) {
        Session.ShowMessage(tr("寫入失敗!"), PlainMessageCaption(), QMessageBox::NoIcon);
        return;
    }
    Session.ShowMessage(tr("寫入成功!"), PlainMessageCaption(), QMessageBox::NoIcon);
    // The next number is shown whole, even when it is longer than the eight characters the
    // operator may type.
    SerialLimit->Show(NextSerialNumberText(*number));
    // Draws the new number immediately, before the reads that follow.
    Edit7->repaint();
    // The reader asks for its answer again after a serial number is written.
    RzButton20Click();
    // Verification runs again with the answer still in Edit8. If the reader rejects it,
    // RzButton21Click locks the controls again.
    if (!Edit9->text().trimmed().isEmpty())
        RzButton21Click();
}

void Page8Vendor::RzButton31Click()
{
    const auto failure = [](const QByteArray& reply) {
        // The message names the command and quotes the raw reply.
        return tr("Error (%1) %2").arg(QStringLiteral("G apc/"), QString::fromLatin1(reply));
    };
    if (const unsigned char* bytes = ReadData("G apc/", failure))
        Edit13->setText(CardCounterText(bytes));
}

void Page8Vendor::RzButton28Click()
{
    // The options are the page's own: nothing is sent beyond the online check.
    Session.CheckOnline();
}

void Page8Vendor::RzButton45Click()
{
    if (!Session.CheckOnline())
        return;
    const QString text = Memo5->toPlainText().trimmed();
    // An empty or whitespace-only memo sends nothing and shows no message.
    if (text.isEmpty())
        return;
    const OemBytes oem = OemTextBytes(text);
    // The characters that OemTextBytes could not encode are listed to the operator, and nothing is
    // sent.
    if (!oem.Unencodable.isEmpty()) {
        Session.ShowMessage(OemUnencodableMessage(oem.Unencodable), tr("提示"), QMessageBox::Warning);
        return;
    }
    const QByteArray reply = Session.SendCommand("WOEM " + oem.Bytes + "/");
    if (IsSuccessReply(reply))
        Session.ShowMessage(tr("寫入OEM信息完成!"), tr("提示"), QMessageBox::Information);
    else
        Session.ShowMessage(QString::fromLatin1(reply), PlainMessageCaption(), QMessageBox::NoIcon);
}

void Page8Vendor::RzButton47Click()
{
    if (!Session.CheckOnline())
        return;
    // Uses Now, so tests can fix the time. ClockCommand gives nothing for a time it cannot set,
    // and then nothing is sent.
    const auto command = ClockCommand(Now());
    if (!command) {
        Session.ShowMessage(tr("OMR 時間只能設定在 2000 至 2099 年之間, 未同步!"), tr("提示"),
                            QMessageBox::Warning);
        return;
    }
    const bool ok = IsSuccessReply(Session.SendCommand(*command));
    Session.ShowMessage(ok ? tr("同步時間成功!") : tr("同步時間失敗!"), PlainMessageCaption(),
                        QMessageBox::NoIcon);
}

void Page8Vendor::RzButton48Click()
{
    const auto failure = [](const QByteArray&) { return tr("讀取時間錯誤!"); };
    // ReaderClockText turns the reply bytes into the reader's time, shown in Edit26.
    if (const unsigned char* bytes = ReadData("Rtm/", failure))
        Edit26->setText(ReaderClockText(bytes));
}

void Page8Vendor::RzCheckBox7Click()
{
    // The sleep value can be edited only while automatic sleep is ticked.
    RzSpinEdit4->setEnabled(RzCheckBox7->isChecked());
}

void Page8Vendor::RzCheckBox8Click()
{
    // The barcode type can be chosen only while barcode reading is ticked.
    RzComboBox2->setEnabled(RzCheckBox8->isChecked());
}
