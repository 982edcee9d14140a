// Page "固件升級": the reader's identity as read at start-up, and the backup
// and update of the reader's firmware image (for USB readers).
#pragma once

#include "trusted_key.h"

#include <QWidget>

#include <functional>

class Down;
class OnlineUpdate;
class QCheckBox;
class QLineEdit;
class QProgressBar;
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

    // The image the next update writes: Edit11's text at the start of every
    // update, or the image that the online source fetched.
    QString FirmwarePath;
    // Where an update takes its image when "使用Internet查找最新固件" is
    // ticked: replaces the path and returns true, or reports and returns
    // false. Unset, the box changes nothing.
    std::function<bool(QString& path)> OnlineImageSource;

    // The file dialogs; tests replace them. Each returns the chosen path, or
    // an empty text when the operator cancelled.
    std::function<QString()> ChooseImageFile;                      // OpenD
    std::function<QString(const QString& proposed)> ChooseBackupFile;  // SaveD

    // A transfer is under way (its buttons ignore further clicks).
    bool Transferring() const { return Busy; }

    // The online update. Start-up's background check of the update list;
    // its Completed signal arrives on the window's thread. Null when there
    // is no download folder, the automatic update is off or the trusted key
    // is unusable, which is reported here, once at start-up.
    Down* StartUpdateCheck();
    // Whether the list the background check saved offers firmware newer than
    // the reader's (Edit2).
    bool NewerFirmwareListed() const;
    // The update with the image from the server: ticks
    // "使用Internet查找最新固件", clicks the update button, unticks the box.
    void UpdateFromInternet();

private:
    void RzBitBtn2Click();
    // Ticked: the image comes from the server, so the file choice is off.
    void RzCheckBox4Click(bool ticked);
    // Fetches the list and, when newer, the image; FirmwarePath then names it.
    bool ProcessUPfile(QString& firmwarePath);
    void RzButton11Click();
    void RzButton12Click();

    ReaderSession& Session;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit10 = nullptr;
    QLineEdit* Edit11 = nullptr;
    QPushButton* RzBitBtn2 = nullptr;
    QPushButton* RzButton11 = nullptr;
    QPushButton* RzButton12 = nullptr;
    QCheckBox* RzCheckBox4 = nullptr;
    QProgressBar* RzProgressBar1 = nullptr;
    OnlineUpdate* Online = nullptr;
    // With a trusted key, an image is written only with a valid signature
    // beside its file.
    firmware::TrustedKey Key;
    bool Busy = false;
};
