// The live samples on the whole screen. It polls with its own timer, taking
// each sample through the callback its page hands it (the page knows which
// sensor row is chosen); a right click pauses and resumes, a double click
// closes it.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>

class QTimer;
class ReaderSession;
class SampleGrid;

class TFrmSZ : public QDialog {
    Q_OBJECT
public:
    // Takes one sample into its argument; false when the reader failed.
    using SampleSource = std::function<bool(std::array<std::uint8_t, 48>& sample)>;

    TFrmSZ(ReaderSession& session, SampleSource takeSample, int rowCount, QWidget* parent);

    // Shows the window modally, polling at the given interval.
    void Open(int interval);
    // Destroys the window once no tick of it is under way.
    void DeleteWhenIdle();

    SampleGrid* SZGrid = nullptr;
    QTimer* Timer1 = nullptr;

public slots:
    void Timer1Timer();
    void done(int result) override;

private:
    void SZGridMouseDown();

    ReaderSession& Session;
    SampleSource TakeSample;
    bool TickInProgress = false;
    bool DeleteAfterTick = false;
};
