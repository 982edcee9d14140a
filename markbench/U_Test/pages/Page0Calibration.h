// Page " 參數設置 ": channel and double-sheet calibration with the bar
// display, motor timing and the temperature alarm.
#pragma once

#include <QWidget>

#include <array>

// Comparing a pressed key's nonempty text to nothing is all the filter needs, so no key codes are
// checked.
class QCheckBox;
class QFrame;
class QLineEdit;
class QPushButton;
class ReaderSession;
class TypedSpinEdit;

class Page0Calibration : public QWidget {
    Q_OBJECT
public:
    explicit Page0Calibration(ReaderSession& session, QWidget* parent = nullptr);
    static QString Caption();

private:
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

    // Held by reference, so the session given to the constructor has to outlive the page.
    ReaderSession& Session;
    // Brace-initialised, so all 48 pointers start null, like the single widget pointers below,
    // until the page sets them.
    std::array<QFrame*, 48> Shapes{};
    QPushButton* RzButton3 = nullptr;
    QPushButton* RzButton5 = nullptr;
    TypedSpinEdit* RzSpinEdit1 = nullptr;
    TypedSpinEdit* RzSpinEdit3 = nullptr;
    TypedSpinEdit* RzSpinEdit6 = nullptr;
    QCheckBox* RzCheckBox3 = nullptr;
    QLineEdit* Edit4 = nullptr;
};
