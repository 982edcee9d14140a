// Page " 綜合測試 ": card-reading test; its controls come with their own work.
#pragma once

#include <QString>
#include <QWidget>

class ReaderSession;

class Page4CardTest : public QWidget {
    Q_OBJECT
public:
    explicit Page4CardTest(ReaderSession& session, QWidget* parent = nullptr);
    static QString Caption();

    // Start-up: no card read yet, and no text to compare cards against.
    void ResetCardCount();
    void ClearCompareReference();

private:
    ReaderSession& Session;
    // Cards read successfully since start-up.
    int TotalCardCount = 0;
    // The text cards are compared against; set from the first card read
    // while it is empty.
    QString CompareReference;
};
