// Page "通道採集": live samples of all 48 channels, step feed and throw-out,
// and the way into the full-screen view.
#pragma once

#include <QByteArray>
#include <QWidget>

#include <array>
#include <cstdint>

class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;
class ReaderSession;
class SampleGrid;

class Page1Acquisition : public QWidget {
    Q_OBJECT
public:
    explicit Page1Acquisition(ReaderSession& session, QWidget* parent = nullptr);
    static QString Caption();

    // The live acquisition timer, also paused by the full-screen view.
    QTimer* SZTimer = nullptr;

    // Start-up: the grid shows its header row.
    void WriteGridHeader();
    // Another page was chosen: a running acquisition stops the way its
    // button stops it.
    void StopAcquisition();
    // The timer off and nothing else (closing).
    void HaltTimer();
    void FocusStartButton();

public slots:
    void SZTimerTimer();

private:
    // One sample of the chosen sensor row: the sample command, then the
    // read-back (long form "r A 001..." or short "001..."), 48 bytes in
    // channel order 01 to 46, D, S. False when the command failed.
    bool TakeSample(bool longReadBack, std::array<std::uint8_t, 48>& sample);
    // The sample command of the chosen sensor row.
    QByteArray SampleCommand() const;
    void CJszButtenClick();
    void StartStop(bool checkOnline);
    void RzSpinEdit5Change(int interval);
    void BJ_ButtonClick();
    void SZGridDblClick();

    ReaderSession& Session;
    SampleGrid* SZGrid = nullptr;
    QRadioButton* RzRadioButton1 = nullptr;
    QSpinBox* RzSpinEdit5 = nullptr;
    QPushButton* CJszButten = nullptr;
    QPushButton* BJ_Button = nullptr;
    bool TickInProgress = false;
};
