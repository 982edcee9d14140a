// Page "編程模式": the vendor's page. The reader's challenge and the answer
// the operator types open the vendor lock; then the serial number and the OEM
// text can be written. Reading the card counter and setting the reader's
// clock need no lock.
#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateTime;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class ReaderSession;
class TypingLimit;

class Page8Vendor : public QWidget {
    Q_OBJECT
public:
    explicit Page8Vendor(ReaderSession& session, QWidget* parent = nullptr);
    static QString Caption();

    // The PC's date and time in Edit25, in the system's short format.
    void ShowTime(const QDateTime& now);
    // The PC's clock as the clock command reads it; tests set a fixed one.
    std::function<QDateTime()> Now;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // CheckOnline, the command, and on "OK" the read-back of its data: the
    // data's bytes, or nothing after the failure message made from the reply.
    const unsigned char* ReadData(const QByteArray& command,
                                  const std::function<QString(const QByteArray&)>& failure);
    // Switches the controls of the vendor lock (property Tag = 1) together.
    void InitComponent(bool enabled);
    void RzButton20Click();
    void Edit8Change();
    void RzButton21Click();
    void RzButton29Click();
    void RzButton31Click();
    void RzButton28Click();
    void RzButton45Click();
    void RzButton47Click();
    void RzButton48Click();
    void RzCheckBox7Click();
    void RzCheckBox8Click();

    ReaderSession& Session;
    QLineEdit* Edit9 = nullptr;
    QLineEdit* Edit8 = nullptr;
    QPushButton* RzButton21 = nullptr;
    QLineEdit* Edit25 = nullptr;
    QLineEdit* Edit7 = nullptr;
    TypingLimit* SerialLimit = nullptr;
    QPushButton* RzButton29 = nullptr;
    QLineEdit* Edit13 = nullptr;
    QCheckBox* RzCheckBox7 = nullptr;
    QCheckBox* RzCheckBox8 = nullptr;
    QComboBox* RzComboBox2 = nullptr;
    QSpinBox* RzSpinEdit4 = nullptr;
    QPlainTextEdit* Memo5 = nullptr;
    QLineEdit* Edit26 = nullptr;
};
