// The live samples on the whole screen. It polls with its own timer through
// the main window's helpers and buffers; a right click pauses and resumes,
// a double click closes it.
#pragma once

#include <QDialog>

class QTimer;
class SampleGrid;
class TForm1;

class TFrmSZ : public QDialog {
    Q_OBJECT
public:
    TFrmSZ(TForm1& mainWindow, int rowCount);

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

    TForm1& Main;
    bool TickInProgress = false;
    bool DeleteAfterTick = false;
};
