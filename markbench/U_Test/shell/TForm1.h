// The main window: the shell around the pages. It binds markdev, reads the
// reader's identity at start-up, stops what runs when the page changes or the
// window closes, and keeps the 500 ms clock. Each page is a class of its own
// (Page0Calibration ... Page8Vendor) over the shared ReaderSession.
#pragma once

#include "ReaderSession.h"

#include <QMainWindow>
#include <QStringList>

class Page0Calibration;
class Page1Acquisition;
class Page2Gray;
class Page3Curve;
class Page4CardTest;
class Page5LinkTest;
class Page6HardwareTest;
class Page7Firmware;
class Page8Vendor;
class Down;
class QTabWidget;
class QTimer;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(const QStringList& markdevCandidates, QWidget* parent = nullptr);
    ~TForm1() override;

    ReaderSession Session;

    QString OemText() const { return Oem; }
    // The clock: the PC's date and time on the vendor page, every 500 ms.
    QTimer* TimeTB = nullptr;

signals:
    // FormShow has run: the library is bound and the identity read, or not.
    void StartupFinished();
    // The background update check has ended and its completion step has run
    // (including an automatic update it started).
    void UpdateCheckFinished();

public slots:
    void FormShow();
    void RzPageControl1Change();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Init();
    void OMR_init_ID();
    void SetButtonsByInterfaceLetter(QChar letter);
    void StartUpdateCheck();
    void DownCompleted(bool success);
    void AutoUPdate();
    void TimeTBTimer();
    void FormClose();

    QStringList MarkdevCandidates;
    bool Shown = false;
    QString Oem;

    QTabWidget* RzPageControl1 = nullptr;
    Page0Calibration* Calibration = nullptr;
    Page1Acquisition* Acquisition = nullptr;
    Page2Gray* Gray = nullptr;
    Page3Curve* Curve = nullptr;
    Page4CardTest* CardTest = nullptr;
    Page5LinkTest* LinkTest = nullptr;
    Page6HardwareTest* HardwareTest = nullptr;
    Page7Firmware* Firmware = nullptr;
    Page8Vendor* Vendor = nullptr;
};
