// One link test of the page "連線測試": its button starts and stops a loop of
// online probes, and three edits count the probes sent, answered and failed.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

#include <functional>

class QLineEdit;
class QPushButton;

class LinkTestGroup : public QObject {
    Q_OBJECT
public:
    struct Counters {
        qint64 Sent = 0;
        qint64 Answered = 0;
        qint64 Failed = 0;
    };
    // probe sends "R m/" one or more times in a row and returns the reply
    // texts; pump lets the window handle what is waiting (where a second
    // click or a page change stops the loop).
    LinkTestGroup(QPushButton* button, QLineEdit* sent, QLineEdit* answered, QLineEdit* failed,
                  std::function<QList<QByteArray>()> probe, std::function<void()> pump, QObject* parent = nullptr);

    // The button's click: starts the loop, or asks a running one to stop.
    void Click();

private:
    void Run();
    void Show();

    static constexpr qint64 ShowIntervalMs = 40;

    QPushButton* Button;
    QLineEdit* SentEdit;
    QLineEdit* AnsweredEdit;
    QLineEdit* FailedEdit;
    std::function<QList<QByteArray>()> Probe;
    std::function<void()> Pump;
    Counters Current;
    quint64 Starts = 0;  // starts so far: a probe run knows which one it counts for
    bool Looping = false;
};
