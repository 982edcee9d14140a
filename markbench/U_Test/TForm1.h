// The main window: the shell, the command helpers every page uses, and the
// pages. Each page's controls and handlers live in a source file of their own
// (Page0Calibration.cpp, Page1Acquisition.cpp, ...).
#pragma once

#include "DeviceLink.h"

#include <QByteArray>
#include <QMainWindow>
#include <QMessageBox>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class SampleGrid;
class TypedSpinEdit;

// What the window asks of the world outside it. Tests replace these to read
// messages and requests instead of showing or doing them.
struct ShellHooks {
    std::function<void(const QString& text, const QString& caption, QMessageBox::Icon icon)> ShowMessage;
    std::function<void(const QString& path)> OpenFile;  // the shell's "open"
    std::function<void()> EndApplication;
    // Every text handed to OmrS, in order.
    std::function<void(const QByteArray& command)> CommandSent;
};

// Caption of the plain message boxes (error texts and reply texts).
QString PlainMessageCaption();

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(const QStringList& markdevCandidates, QWidget* parent = nullptr);
    ~TForm1() override;

    ShellHooks Hooks;

    // Shared buffers of the whole program, the full-screen windows included.
    // CommandBuffer is used on the device thread, ReplyBuffer on the
    // window's thread.
    std::array<char, 1024> CommandBuffer{};
    std::array<char, 1024> ReplyBuffer{};

    // Command helpers. Each returns when markdev has returned.
    QByteArray SendCommand(const QByteArray& command);
    void SendOnly(const QByteArray& command);
    // "r A 001" + spaces + "/" (longForm) or "001" + spaces + "/"; the window's
    // bytes are then at the start of ReplyBuffer.
    void ReadBack(int spaces, bool longForm);
    bool CheckOnline();
    void PumpWait(int milliseconds);
    void ShowMessage(const QString& text, const QString& caption, QMessageBox::Icon icon);
    void ProcessMessages();
    bool DeviceBusy() const { return Device.IsBusy(); }

    bool LibraryBound() const { return Device.IsBound(); }
    QString OemText() const { return Oem; }
    int TotalCardCount = 0;
    QString CompareReference;

    // Live acquisition, also used by the full-screen window.
    QTimer* SZTimer = nullptr;
    // The clock: the PC's date and time in Edit25, every 500 ms.
    QTimer* TimeTB = nullptr;
    QRadioButton* RzRadioButton1 = nullptr;
    QByteArray SampleCommand() const;
    // One sample of the chosen sensor row: the sample command, then the
    // read-back (long form "r A 001..." or short "001..."), 48 bytes in
    // channel order 01 to 46, D, S. False when the command failed.
    bool TakeSample(bool longReadBack, std::array<std::uint8_t, 48>& sample);

signals:
    // FormShow has run: the library is bound and the identity read, or not.
    void StartupFinished();

public slots:
    void FormShow();
    void RzPageControl1Change();
    void SZTimerTimer();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Init();
    void OMR_init_ID();
    void SetButtonsByInterfaceLetter(QChar letter);
    void FormClose();

    // Page 0: calibration and parameters.
    QWidget* BuildCalibrationPage();
    void RzButton1Click();
    void RzButton2Click();
    void RzButton3Click();
    void RzButton4Click();
    void RzButton5Click();
    void RzButton6Click();
    void RzButton7Click();
    void RzButton39Click();
    void RzButton40Click();
    void RzCheckBox3Click();
    void ReadCalibration(bool doubleSheetOnly);
    void Sub_pro(int shapeNumber, int high, int low);

    // Page 1: live channel acquisition.
    QWidget* BuildAcquisitionPage();
    void CJszButtenClick();
    void StartStop(bool checkOnline);
    void RzSpinEdit5Change(int interval);
    void BJ_ButtonClick();
    void SZGridDblClick();

    // Controls of the link-test and firmware pages that start-up sets.
    QWidget* BuildLinkTestPage();
    QWidget* BuildFirmwarePage();
    QWidget* BuildVendorPage();
    void TimeTBTimer();
    QLineEdit* Edit25 = nullptr;

    DeviceLink Device;
    QStringList MarkdevCandidates;
    bool Shown = false;
    QString Oem;

    QTabWidget* RzPageControl1 = nullptr;

    std::array<QFrame*, 48> Shapes{};
    QPushButton* RzButton3 = nullptr;
    QPushButton* RzButton5 = nullptr;
    TypedSpinEdit* RzSpinEdit1 = nullptr;
    TypedSpinEdit* RzSpinEdit3 = nullptr;
    TypedSpinEdit* RzSpinEdit6 = nullptr;
    QCheckBox* RzCheckBox3 = nullptr;
    QLineEdit* Edit4 = nullptr;

    SampleGrid* SZGrid = nullptr;
    QSpinBox* RzSpinEdit5 = nullptr;
    QPushButton* CJszButten = nullptr;
    QPushButton* BJ_Button = nullptr;
    bool TickInProgress = false;

    QPushButton* RzButton35 = nullptr;
    QPushButton* RzButton36 = nullptr;
    QPushButton* RzButton37 = nullptr;

    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit10 = nullptr;
    QPushButton* RzButton11 = nullptr;
    QPushButton* RzButton12 = nullptr;
};
