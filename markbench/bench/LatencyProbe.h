// How the window answers while it works: a timer due every 5 ms, and how
// late each one fires; a click that arrives from outside at a given moment,
// and how long until it takes effect.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <thread>
#include <vector>

class QWidget;

class TimerLatency : public QObject {
public:
    static constexpr int PeriodMs = 5;

    // Starts the timer: one due time every PeriodMs from now on.
    void Start();
    // Stops it; every due time passed by then has its lateness.
    void Stop();
    // The lateness, in ms, below which the given share (0..1) of the due
    // times fired; -1 without samples.
    double Percentile(double share) const;
    double Max() const;
    // The most processor time the window's thread spent between two
    // firings, in ms: its own work, apart from waiting for a share of a
    // busy machine.
    double MaxThreadBusyMs() const { return MaxBusyMs; }

private:
    void Fire();
    void Arm();

    QTimer Timer;
    QElapsedTimer Clock;
    qint64 NextDueNs = 0;
    std::vector<double> LatenessMs;
    qint64 LastThreadNs = 0;
    double MaxBusyMs = 0;
};

// A mouse click that comes in from outside the window's thread, the way the
// window system's input does, at a moment of the wall clock.
class InputLatency {
public:
    ~InputLatency();
    // After delayMs, from another thread: a press and release of button at
    // position of target, queued for the window's thread.
    void ClickAfter(int delayMs, QWidget* target, QPoint position, Qt::MouseButton button = Qt::LeftButton);
    // The click has taken effect (connect the signal that shows it).
    void TookEffect();
    // From the click's arrival to its effect, in ms; -1 when it had none.
    // Waits for the sending thread.
    double LatencyMs();

private:
    QElapsedTimer Clock;
    std::thread Sender;
    std::atomic<qint64> ArrivedNs{-1};
    qint64 EffectNs = -1;
};
