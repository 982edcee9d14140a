// Page 2, "灰度測試": the gray levels of the last card read, one column per
// card line and one row per channel; a double click shows them full screen.
#pragma once

#include <QWidget>

class GrayGrid;
class QPushButton;
class QRadioButton;
class ReaderSession;

class Page2Gray : public QWidget {
    Q_OBJECT
public:
    explicit Page2Gray(ReaderSession& session, QWidget* parent = nullptr);
    static QString Caption();

    // Reads a card, then shows its gray levels.
    void ReadCardGray();
    // Shows the gray levels of the last card read.
    void ShowGray();

    GrayGrid* HDGrid = nullptr;
    QPushButton* RzButton13 = nullptr;
    QPushButton* RzButton10 = nullptr;
    QRadioButton* MainSensor = nullptr;
    QRadioButton* SlaveSensor = nullptr;

private:
    void HDGridDblClick();

    ReaderSession& Session;
};
