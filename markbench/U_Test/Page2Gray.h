// Page "灰度測試": gray levels of a read card; its controls come with their own work.
#pragma once

#include <QWidget>

class ReaderSession;

class Page2Gray : public QWidget {
    Q_OBJECT
public:
    explicit Page2Gray(ReaderSession& session, QWidget* parent = nullptr);
    static QString Caption();

private:
    ReaderSession& Session;
};
