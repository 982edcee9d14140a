// Page "連線測試". The serial and USB tests probe the reader without a pause
// until stopped; the network group's buttons have no action.
#include "Page5LinkTest.h"

#include "LinkIcon.h"
#include "LinkTestGroup.h"
#include "ReaderSession.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <array>

namespace {
// Each call of the probe lambda hands SendCommands this many "R m/" commands. How many of them go
// out within ProbeRunMs is up to SendCommands.
constexpr int ProbesPerRun = 64;
constexpr int ProbeRunMs = 10;

// There is one LinkGroup per column. Title and Description are source texts, marked with
// QT_TRANSLATE_NOOP and translated with tr where they are used. Counters names the sent, received
// and error fields, in the order of counterLabels.
struct LinkGroup {
    LinkKind Link;
    const char* Icon;
    const char* Title;
    const char* Description;
    std::array<const char*, 3> Counters;
    const char* Button;
};
}

QString Page5LinkTest::Caption()
{
    return tr("連線測試");
}

Page5LinkTest::Page5LinkTest(ReaderSession& session, QWidget* parent) : QWidget(parent), Session(session)
{
    setObjectName(QStringLiteral("TabSheet6"));
    const std::array<LinkGroup, 3> groups{{
        {LinkKind::Serial, "SerialLinkIcon", QT_TRANSLATE_NOOP("Page5LinkTest", "COM"),
         QT_TRANSLATE_NOOP("Page5LinkTest", "測試 COM 通訊速率及故障率"), {"Edit15", "Edit16", "Edit17"},
         "RzButton35"},
        {LinkKind::Usb, "UsbLinkIcon", QT_TRANSLATE_NOOP("Page5LinkTest", "USB"),
         QT_TRANSLATE_NOOP("Page5LinkTest", "測試 USB 通訊速率及故障率"), {"Edit18", "Edit19", "Edit20"},
         "RzButton36"},
        {LinkKind::Network, "NetworkLinkIcon", QT_TRANSLATE_NOOP("Page5LinkTest", "網路"), "", {"Edit21", "Edit22", "Edit23"}, "RzButton37"},
    }};
    const std::array<QString, 3> counterLabels{tr("發送數據包數目"), tr("接收數據包數目"),
                                               tr("錯誤數據包數目")};
    std::array<QPushButton*, 3> buttons{};
    std::array<std::array<QLineEdit*, 3>, 3> counters{};
    std::array<QGroupBox*, 3> boxes{};
    // Box g is placed at x = 4 + 254g, which gives 4, 258 and 512, with a 6-pixel gap after each
    // 248-pixel box. The three counter rows sit at y = 60, 100 and 140.
    for (std::size_t g = 0; g < groups.size(); ++g) {
        auto* box = new QGroupBox(tr(groups[g].Title), this);
        box->setGeometry(4 + static_cast<int>(g) * 254, 4, 248, 300);
        // The group's picture of its link, named for assistive tools.
        auto* icon = new QLabel(box);
        icon->setObjectName(QString::fromLatin1(groups[g].Icon));
        icon->setPixmap(LinkIcon(groups[g].Link, box->palette()).pixmap(32, 32));
        icon->setAccessibleName(tr(groups[g].Title));
        icon->setGeometry(12, 20, 32, 32);
        auto* description = new QLabel(tr(groups[g].Description), box);
        description->setGeometry(52, 26, 188, 20);
        for (std::size_t c = 0; c < 3; ++c) {
            const int y = 60 + static_cast<int>(c) * 40;
            auto* label = new QLabel(counterLabels[c], box);
            label->setGeometry(12, y, 110, 24);
            auto* counter = new QLineEdit(QStringLiteral("0"), box);
            counter->setObjectName(QString::fromLatin1(groups[g].Counters[c]));
            counter->setReadOnly(true);
            counter->setGeometry(124, y, 110, 24);
            counters[g][c] = counter;
        }
        // The caption comes from LinkTestGroup's translation context, the same context as the
        // "停止測試" text compared in StopRunningTests and in the let-through predicate, so these
        // texts must match the ones LinkTestGroup sets. Every button starts disabled, and only
        // EnableForInterface turns them on.
        auto* button = new QPushButton(LinkTestGroup::tr("開始測試"), box);
        button->setObjectName(QString::fromLatin1(groups[g].Button));
        button->setGeometry(60, 200, 120, 32);
        button->setEnabled(false);
        buttons[g] = button;
        boxes[g] = box;
    }
    // The order of groups fixes the indexes: 0 is serial, 1 is USB and 2 is network.
    RzButton35 = buttons[0];
    RzButton36 = buttons[1];
    RzButton37 = buttons[2];

    // The network group: the reader's address (a private one, never used)
    // and two buttons without an action.
    QGroupBox* networkBox = boxes[2];
    auto* addressLabel = new QLabel(tr("OMR所在IP地址"), networkBox);
    addressLabel->setGeometry(12, 244, 110, 20);
    auto* Edit24 = new QLineEdit(QStringLiteral("192.168.1.200"), networkBox);
    Edit24->setObjectName(QStringLiteral("Edit24"));
    Edit24->setReadOnly(true);
    Edit24->setEnabled(false);
    Edit24->setGeometry(124, 242, 110, 24);
    auto* RzButton41 = new QPushButton(tr("更改OMRIP"), networkBox);
    RzButton41->setObjectName(QStringLiteral("RzButton41"));
    RzButton41->setEnabled(false);
    RzButton41->setGeometry(12, 270, 110, 24);
    auto* RzButton42 = new QPushButton(tr("尋找設備"), networkBox);
    RzButton42->setObjectName(QStringLiteral("RzButton42"));
    RzButton42->setGeometry(124, 270, 110, 24);

    // Probes cross to the device thread in runs of at most ProbeRunMs; a
    // stop click taken during a run ends the loop when the run is done.
    auto probe = [this] {
        // The reply predicate accepts every reply.
        return Session.SendCommands(QList<QByteArray>(ProbesPerRun, "R m/"), [](const QByteArray&) { return true; },
                                    ProbeRunMs);
    };
    auto pump = [this] { Session.ProcessMessages(); };
    // Both tests share one probe and one pump and go through the same session. The network group
    // gets no LinkTestGroup, so RzButton37 has no action even once it is enabled.
    SerialTest = new LinkTestGroup(RzButton35, counters[0][0], counters[0][1], counters[0][2], probe, pump, this);
    UsbTest = new LinkTestGroup(RzButton36, counters[1][0], counters[1][1], counters[1][2], probe, pump, this);
    // A running test's button stops it, also in the middle of a run of probes.
    for (QPushButton* button : {RzButton35, RzButton36}) {
        Session.LetThroughDuringCommands(button,
                                         [button] { return button->text() == LinkTestGroup::tr("停止測試"); });
    }
}

void Page5LinkTest::EnableForInterface(QChar letter)
{
    // Any other letter changes nothing, and calling this again with the same letter has no further
    // effect.
    if (letter == QChar('U'))
        RzButton36->setEnabled(true);
    else if (letter == QChar('C'))
        RzButton35->setEnabled(true);
    else if (letter == QChar('N'))
        RzButton37->setEnabled(true);
}

void Page5LinkTest::StopRunningTests()
{
    const QString runningTest = LinkTestGroup::tr("停止測試");
    // A test counts as running only while its button shows LinkTestGroup's "停止測試" caption.
    if (RzButton36->text() == runningTest)
        RzButton36->click();
    if (RzButton35->text() == runningTest)
        RzButton35->click();
}

bool Page5LinkTest::UsbTestEnabled() const
{
    return RzButton36->isEnabled();
}
