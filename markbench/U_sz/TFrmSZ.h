// The live samples on the whole screen. It polls with its own timer through
// the session, sampling the sensor row the acquisition page has chosen; a
// right click pauses and resumes, a double click closes it.
#pragma once

#include <QDialog>

class QTimer;
class Page1Acquisition;
class ReaderSession;
class SampleGrid;

class TFrmSZ : public QDialog {
    Q_OBJECT
public:
    TFrmSZ(ReaderSession& session, Page1Acquisition& view, int rowCount);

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
    Page1Acquisition& View;
    bool TickInProgress = false;
    bool DeleteAfterTick = false;
};
