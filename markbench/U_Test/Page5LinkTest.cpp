// Page "連線測試": the three link-test groups. Start-up enables the test
// button that matches the reader's interface.
#include "Page5LinkTest.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <array>

namespace {
// Text for one link-test box: its title, its description, the object names of its three counters
// in label order, and the object name of its button.
struct LinkGroup {
    const char* Title;
    const char* Description;
    std::array<const char*, 3> Counters;
    const char* Button;
};
}

QString Page5LinkTest::Caption()
{
    return QStringLiteral("連線測試");
}

Page5LinkTest::Page5LinkTest(ReaderSession& session, QWidget* parent) : QWidget(parent), Session(session)
{
    setObjectName(QStringLiteral("TabSheet6"));
    // The boxes run left to right as COM, USB and network, so buttons[0..2] become RzButton35, 36
    // and 37. The network box has an empty description.
    const std::array<LinkGroup, 3> groups{{
        {"COM", "測試 COM 通訊速率及故障率", {"Edit15", "Edit16", "Edit17"}, "RzButton35"},
        {"USB", "測試 USB 通訊速率及故障率", {"Edit18", "Edit19", "Edit20"}, "RzButton36"},
        {"網路", "", {"Edit21", "Edit22", "Edit23"}, "RzButton37"},
    }};
    const std::array<QString, 3> counterLabels{QStringLiteral("發送數據包數目"), QStringLiteral("接收數據包數目"),
                                               QStringLiteral("錯誤數據包數目")};
    std::array<QPushButton*, 3> buttons{};
    for (std::size_t g = 0; g < groups.size(); ++g) {
        auto* box = new QGroupBox(QString::fromUtf8(groups[g].Title), this);
        // Boxes are 248 pixels wide and placed 254 apart. For example, box 2 starts at x = 4 + 2 *
        // 254 = 512.
        box->setGeometry(4 + static_cast<int>(g) * 254, 4, 248, 300);
        auto* description = new QLabel(QString::fromUtf8(groups[g].Description), box);
        description->setGeometry(12, 24, 228, 20);
        for (std::size_t c = 0; c < 3; ++c) {
            // Counter rows are 40 pixels apart from y = 60: sent, received and error counts sit at
            // 60, 100 and 140.
            const int y = 60 + static_cast<int>(c) * 40;
            auto* label = new QLabel(counterLabels[c], box);
            label->setGeometry(12, y, 110, 24);
            auto* counter = new QLineEdit(QStringLiteral("0"), box);
            counter->setObjectName(QString::fromLatin1(groups[g].Counters[c]));
            counter->setReadOnly(true);
            counter->setGeometry(124, y, 110, 24);
        }
        auto* button = new QPushButton(QStringLiteral("開始測試"), box);
        button->setObjectName(QString::fromLatin1(groups[g].Button));
        button->setGeometry(60, 200, 120, 32);
        // Every button starts disabled, and EnableForInterface turns on at most one of them.
        button->setEnabled(false);
        buttons[g] = button;
    }
    RzButton35 = buttons[0];
    RzButton36 = buttons[1];
    RzButton37 = buttons[2];
}

// U enables the USB button, C the COM button and N the network button. Any other letter, including
// a null QChar, enables none.
void Page5LinkTest::EnableForInterface(QChar letter)
{
    if (letter == QChar('U'))
        RzButton36->setEnabled(true);
    else if (letter == QChar('C'))
        RzButton35->setEnabled(true);
    else if (letter == QChar('N'))
        RzButton37->setEnabled(true);
}

void Page5LinkTest::StopRunningTests()
{
    const QString runningTest = QStringLiteral("停止測試");
    // A button captioned 停止測試 is clicked, USB before COM. The network button is not checked.
    if (RzButton36->text() == runningTest)
        RzButton36->click();
    if (RzButton35->text() == runningTest)
        RzButton35->click();
}
