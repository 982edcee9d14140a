// Page "曲線採集": the sensor curves; its controls come with their own work.
#pragma once

#include <QWidget>

class ReaderSession;

class Page3Curve : public QWidget {
    Q_OBJECT
public:
    explicit Page3Curve(ReaderSession& session, QWidget* parent = nullptr);
    static QString Caption();

private:
    ReaderSession& Session;
};
