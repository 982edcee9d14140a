// Page "硬體測試": hardware diagnostics; its controls come with their own work.
#pragma once

#include <QWidget>

class ReaderSession;

class Page6HardwareTest : public QWidget {
    Q_OBJECT
public:
    explicit Page6HardwareTest(ReaderSession& session, QWidget* parent = nullptr);
    static QString Caption();

private:
    ReaderSession& Session;
};
