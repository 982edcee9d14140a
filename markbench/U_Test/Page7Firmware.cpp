// Page "固件升級": the reader's identity as read at start-up and the
// firmware transfer buttons, enabled for USB readers only.
#include "Page7Firmware.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QString Page7Firmware::Caption()
{
    return QStringLiteral("固件升級");
}

Page7Firmware::Page7Firmware(ReaderSession& session, QWidget* parent) : QWidget(parent), Session(session)
{
    setObjectName(QStringLiteral("TabSheet8"));
    auto* group = new QGroupBox(QStringLiteral("固件升級"), this);
    group->setGeometry(4, 4, 761, 480);
    auto* description = new QLabel(QStringLiteral("將最新的固件下載至ＯＭＲ中來更新設備的底層驅動"), group);
    description->setGeometry(16, 24, 600, 20);

    // Builds one read-only identity row with the caption at x 16 and a 260-wide field at x 100,
    // both at the given y. The field is returned so the page can keep it.
    auto makeIdentityField = [group](const char* name, const QString& label, int y) {
        auto* caption = new QLabel(label, group);
        caption->setGeometry(16, y, 80, 24);
        auto* edit = new QLineEdit(group);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        edit->setGeometry(100, y, 260, 24);
        return edit;
    };
    // Rows are 36 pixels apart: model at 60, firmware version at 96 and serial number at 132.
    Edit1 = makeIdentityField("Edit1", QStringLiteral("產品型號"), 60);
    Edit2 = makeIdentityField("Edit2", QStringLiteral("固件版本"), 96);
    Edit10 = makeIdentityField("Edit10", QStringLiteral("序列號"), 132);

    // Both transfer buttons start enabled until EnableTransfers sets them.
    RzButton11 = new QPushButton(QStringLiteral("備份固件文件"), group);
    RzButton11->setObjectName(QStringLiteral("RzButton11"));
    RzButton11->setGeometry(16, 200, 130, 32);
    RzButton12 = new QPushButton(QStringLiteral("更新固件文件"), group);
    RzButton12->setObjectName(QStringLiteral("RzButton12"));
    RzButton12->setGeometry(160, 200, 130, 32);
}

void Page7Firmware::ShowModel(const QString& model)
{
    Edit1->setText(model);
}

// Returns whatever text the model field holds, which is empty until ShowModel has run.
QString Page7Firmware::Model() const
{
    return Edit1->text();
}

void Page7Firmware::ShowSerialNumber(const QString& serialNumber)
{
    Edit10->setText(serialNumber);
}

void Page7Firmware::ShowFirmwareVersion(const QString& version)
{
    Edit2->setText(version);
}

// Backup and update always take the same enabled state.
void Page7Firmware::EnableTransfers(bool enabled)
{
    RzButton11->setEnabled(enabled);
    RzButton12->setEnabled(enabled);
}
