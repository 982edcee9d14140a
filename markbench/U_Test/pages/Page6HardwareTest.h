// Page "硬體測試": the display and signal-line tests, the motor and the photo
// sensors, each exercised by hand.
#pragma once

#include <QWidget>

class QComboBox;
class QPlainTextEdit;
class ReaderSession;

class Page6HardwareTest : public QWidget {
    Q_OBJECT
public:
    explicit Page6HardwareTest(ReaderSession& session, QWidget* parent = nullptr);
    static QString Caption();

private:
    void RzButton14Click();
    void RzButton44Click();

    ReaderSession& Session;
    QPlainTextEdit* Memo3 = nullptr;
    QComboBox* RzComboBox4 = nullptr;
};
