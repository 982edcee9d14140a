// Page "硬體測試". The display test checks the link first and reports in
// Memo3; the signal, motor and sensor buttons send their command and look at
// no reply.
#include "Page6HardwareTest.h"

#include "ReaderSession.h"
#include "ReplyText.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <array>

QString Page6HardwareTest::Caption()
{
    return tr("硬體測試");
}

Page6HardwareTest::Page6HardwareTest(ReaderSession& session, QWidget* parent) : QWidget(parent), Session(session)
{
    setObjectName(QStringLiteral("TabSheet7"));
    // The button is returned so that callers can connect it. Its parent is the box passed in, so
    // each group owns its own buttons.
    auto makeButton = [](QWidget* box, const char* name, const QString& caption, const QRect& geometry) {
        auto* button = new QPushButton(caption, box);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(geometry);
        return button;
    };

    auto* test = new QGroupBox(tr("硬體測試"), this);
    test->setGeometry(4, 4, 761, 250);
    auto* label = new QLabel(tr("硬體診斷可以把ＯＭＲ進入測試模式來檢測硬體的互聯情況"), test);
    label->setGeometry(16, 24, 600, 20);
    Memo3 = new QPlainTextEdit(test);
    Memo3->setObjectName(QStringLiteral("Memo3"));
    Memo3->setReadOnly(true);
    Memo3->setGeometry(16, 52, 460, 180);
    RzComboBox4 = new QComboBox(test);
    RzComboBox4->setObjectName(QStringLiteral("RzComboBox4"));
    RzComboBox4->addItems({tr("讀信號線１有效"), tr("讀信號線２有效"),
                           tr("讀信號線３有效"), tr("讀信號線４有效"),
                           tr("讀信號線５有效"), tr("讀信號線６有效"),
                           tr("掃描線A有效"), tr("掃描線B有效"),
                           tr("掃描線C有效")});
    RzComboBox4->setCurrentIndex(0);
    RzComboBox4->setGeometry(496, 52, 160, 24);
    // The combo box's index is read only when the button is clicked, not when it is connected.
    connect(makeButton(test, "RzButton44", tr("測試信號"), {496, 88, 160, 30}), &QPushButton::clicked,
            this, &Page6HardwareTest::RzButton44Click);
    connect(makeButton(test, "RzButton14", tr("測試顯示"), {496, 128, 160, 30}), &QPushButton::clicked,
            this, &Page6HardwareTest::RzButton14Click);
    // Laid out without an action.
    makeButton(test, "RzButton23", tr("測試地址和數據線"), {496, 168, 160, 30});

    auto* other = new QGroupBox(tr("其他診斷"), this);
    other->setGeometry(4, 262, 761, 150);
    struct Action {
        const char* Name;
        const char* Caption;
        const char* Command;
    };
    // The order of this table fixes each button's place in the grid below.
    const std::array<Action, 6> actions{{
        {"RzButton24", QT_TRANSLATE_NOOP("Page6HardwareTest", "走紙測試"), "M o/"},
        {"RzButton25", QT_TRANSLATE_NOOP("Page6HardwareTest", "正轉測試"), "M f/"},
        {"RzButton26", QT_TRANSLATE_NOOP("Page6HardwareTest", "反轉測試"), "M r/"},
        {"RzButton27", QT_TRANSLATE_NOOP("Page6HardwareTest", "電機停止"), "-/"},
        {"RzButton16", QT_TRANSLATE_NOOP("Page6HardwareTest", "打開光電感測器"), "L o/"},
        {"RzButton17", QT_TRANSLATE_NOOP("Page6HardwareTest", "關閉光電感測器"), "L c/"},
    }};
    for (std::size_t i = 0; i < actions.size(); ++i) {
        // There are four buttons per row. For example, i = 5 gives column 1 and row 1, which puts
        // the button at x = 196, y = 80; the six actions fill one row of four and a second row of
        // two.
        const int column = static_cast<int>(i % 4);
        const int row = static_cast<int>(i / 4);
        auto* button = makeButton(other, actions[i].Name, tr(actions[i].Caption),
                                  {16 + column * 180, 30 + row * 50, 160, 32});
        const QByteArray command(actions[i].Command);
        // Each lambda keeps its own copy of the command, and the reply is not examined.
        connect(button, &QPushButton::clicked, this, [this, command] { Session.SendOnly(command); });
        if (command == "-/")
            button->setDefault(true);
    }
}

void Page6HardwareTest::RzButton14Click()
{
    // The online check comes first. Memo3 is cleared and then gets exactly one line, chosen by
    // IsSuccessReply on the "T crt/" reply.
    if (!Session.CheckOnline())
        return;
    const QByteArray reply = Session.SendCommand("T crt/");
    Memo3->clear();
    Memo3->appendPlainText(IsSuccessReply(reply) ? tr("顯示模塊通訊正常! 請查看顯示的數字")
                                                 : tr("顯示模塊通訊失敗! 請檢查聯線或更換模塊。"));
}

void Page6HardwareTest::RzButton44Click()
{
    // Item n (from 1) selects line n: "F 01/" to "F 09/".
    const int line = RzComboBox4->currentIndex() + 1;
    // The fixed "0" prefix gives two digits only because the nine items keep the line number below
    // 10. A tenth item would produce "F 010/".
    Session.SendOnly("F 0" + QByteArray::number(line) + "/");
}
