/*
 * Measures how promptly the GUI thread responds while it is busy. TimerLatency re-arms a
 * single-shot precise timer toward fixed due times spaced PeriodMs apart, and on each firing
 * records how late every passed due time was, along with the thread's processor time since the
 * previous firing. InputLatency sleeps on its own thread, then queues a synthetic press and
 * release for the GUI thread and stamps the arrival. The first TookEffect call marks the effect,
 * and LatencyMs joins the thread and returns the gap.
 */
#include "LatencyProbe.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace {
// Counts only this thread's processor time, so time spent waiting for a share of a busy machine is
// left out.
qint64 ThreadProcessorNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}
}

void TimerLatency::Start()
{
    LatenessMs.clear();
    Timer.setSingleShot(true);
    Timer.setTimerType(Qt::PreciseTimer);
    connect(&Timer, &QTimer::timeout, this, &TimerLatency::Fire, Qt::UniqueConnection);
    Clock.start();
    // The first due time is one period after Start, not at Start itself.
    NextDueNs = PeriodMs * 1000000LL;
    LastThreadNs = ThreadProcessorNs();
    MaxBusyMs = 0;
    Arm();
}

void TimerLatency::Stop()
{
    Timer.stop();
}

void TimerLatency::Arm()
{
    const qint64 remainingNs = NextDueNs - Clock.nsecsElapsed();
    // Millisecond timers: rounded up, so that it never fires early.
    Timer.start(static_cast<int>(std::max<qint64>((remainingNs + 999999) / 1000000, 0)));
}

void TimerLatency::Fire()
{
    // Every due time passed since the last firing counts, so a window held
    // up for 100 ms gives 20 late samples, not one.
    const qint64 now = Clock.nsecsElapsed();
    const qint64 threadNow = ThreadProcessorNs();
    MaxBusyMs = std::max(MaxBusyMs, (threadNow - LastThreadNs) / 1e6);
    LastThreadNs = threadNow;
    // Example: with NextDueNs at 5 ms and a firing at 17 ms, this records 12 and 7 ms, then
    // NextDueNs becomes 15 and then 20 ms.
    while (NextDueNs <= now) {
        LatenessMs.push_back((now - NextDueNs) / 1e6);
        NextDueNs += PeriodMs * 1000000LL;
    }
    Arm();
}

double TimerLatency::Percentile(double share) const
{
    if (LatenessMs.empty())
        return -1;
    std::vector<double> sorted = LatenessMs;
    std::sort(sorted.begin(), sorted.end());
    // Nearest rank: 200 samples at share 0.99 give index ceil(198) - 1 = 197.
    const auto index = static_cast<std::size_t>(std::ceil(share * static_cast<double>(sorted.size()))) - 1;
    return sorted[std::min(index, sorted.size() - 1)];
}

double TimerLatency::Max() const
{
    return LatenessMs.empty() ? -1 : *std::max_element(LatenessMs.begin(), LatenessMs.end());
}

InputLatency::~InputLatency()
{
    if (Sender.joinable())
        Sender.join();
}

void InputLatency::ClickAfter(int delayMs, QWidget* target, QPoint position, Qt::MouseButton button)
{
    // A new click waits for any earlier sender, so only one sender thread exists at a time.
    if (Sender.joinable())
        Sender.join();
    Clock.start();
    // Lets the queued lambda skip a widget destroyed before the click lands.
    QPointer<QWidget> receiver(target);
    Sender = std::thread([this, delayMs, receiver, position, button] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ArrivedNs = Clock.nsecsElapsed();
        // The events themselves are made on the window's thread; they are
        // queued there now, as input from the window system would be.
        QMetaObject::invokeMethod(
            qApp,
            [receiver, position, button] {
                if (receiver.isNull())
                    return;
                const QPointF local(position);
                const QPointF global(receiver->mapToGlobal(position));
                QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
                QCoreApplication::sendEvent(receiver.data(), &press);
                QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(receiver.data(), &release);
            },
            Qt::QueuedConnection);
    });
}

void InputLatency::TookEffect()
{
    // Only the first effect after the click is kept.
    if (EffectNs < 0)
        EffectNs = Clock.nsecsElapsed();
}

double InputLatency::LatencyMs()
{
    // Joining first ensures the sender has written ArrivedNs before it is read here.
    if (Sender.joinable())
        Sender.join();
    if (ArrivedNs < 0 || EffectNs < 0)
        return -1;
    return (EffectNs - ArrivedNs) / 1e6;
}
