// Page 3, "曲線採集": the samples of chosen channels of the last card read,
// one coloured curve per channel shown; a double click shows them full
// screen.
#pragma once

#include <QWidget>

class CurveChart;
class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class ReaderSession;

class Page3Curve : public QWidget {
    Q_OBJECT
public:
    explicit Page3Curve(ReaderSession& session, QWidget* parent = nullptr);
    static QString Caption();

    // Shows the chosen channel of the last card read as a new curve.
    void ShowChannel();
    // Reads a card, empties every curve, then shows the chosen channel.
    void ReadCardCurve();

    CurveChart* Chart1 = nullptr;
    QComboBox* RzComboBox3 = nullptr;
    QPushButton* RzButton8 = nullptr;
    QPushButton* RzButton18 = nullptr;
    QPushButton* RzButton22 = nullptr;
    QCheckBox* RzCheckBox12 = nullptr;
    QRadioButton* MainSensor = nullptr;
    QRadioButton* SlaveSensor = nullptr;

private:
    void Chart1DblClick();

    ReaderSession& Session;
};
