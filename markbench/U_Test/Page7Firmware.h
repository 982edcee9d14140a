// Page "固件升級": the reader's identity as read at start-up and the
// firmware transfer buttons, enabled for USB readers only.
#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;
class ReaderSession;

class Page7Firmware : public QWidget {
    Q_OBJECT
public:
    explicit Page7Firmware(ReaderSession& session, QWidget* parent = nullptr);
    static QString Caption();

    // The identity fields, written one by one as start-up reads them.
    void ShowModel(const QString& model);
    QString Model() const;
    void ShowSerialNumber(const QString& serialNumber);
    void ShowFirmwareVersion(const QString& version);
    // Backup and update are offered for USB readers only.
    void EnableTransfers(bool enabled);

private:
    ReaderSession& Session;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit10 = nullptr;
    QPushButton* RzButton11 = nullptr;
    QPushButton* RzButton12 = nullptr;
};
