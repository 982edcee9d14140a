// Page "編程模式": the vendor's page. For now it shows the PC's clock, which
// the window's 500 ms timer writes.
#pragma once

#include <QWidget>

class QDateTime;
class QLineEdit;
class ReaderSession;

class Page8Vendor : public QWidget {
    Q_OBJECT
public:
    explicit Page8Vendor(ReaderSession& session, QWidget* parent = nullptr);
    static QString Caption();

    // The PC's date and time in Edit25, in the system's short format.
    void ShowTime(const QDateTime& now);

private:
    ReaderSession& Session;
    QLineEdit* Edit25 = nullptr;
};
