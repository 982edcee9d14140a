// The device thread: jobs run there, one at a time, while the window's
// thread waits with its timers still firing.
#include "DeviceLink.h"

#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

class DeviceLinkTest : public QObject {
    Q_OBJECT
private slots:
    void jobsRunOnTheDeviceThreadOneAtATime();
    void bindingNeedsBothEntryPoints();
    void jobsFinishWhileTheApplicationQuits();
};

void DeviceLinkTest::jobsRunOnTheDeviceThreadOneAtATime()
{
    DeviceLink link;
    QStringList order;
    std::atomic<QThread*> jobThread{nullptr};
    int ticksDuringJob = 0;
    bool busySeenByTimer = false;

    // A timer that falls due during the first job starts a second one; it
    // must wait for the first to end.
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticksDuringJob;
        if (ticksDuringJob != 2)
            return;
        busySeenByTimer = link.IsBusy();
        link.Run([&] { order.append(QStringLiteral("second")); });
    });
    timer.start();
    link.Run([&] {
        jobThread = QThread::currentThread();
        QThread::msleep(200);
        order.append(QStringLiteral("first"));
    });
    order.append(QStringLiteral("first returned"));
    timer.stop();

    QVERIFY(jobThread.load() != QThread::currentThread());
    QVERIFY(ticksDuringJob >= 2);  // the window's timers went on
    QVERIFY(busySeenByTimer);
    QCOMPARE(order, (QStringList{"first", "second", "first returned"}));
    QVERIFY(!link.IsBusy());
}

void DeviceLinkTest::bindingNeedsBothEntryPoints()
{
    DeviceLink link;
    QVERIFY(!link.Bind({QStringLiteral("/nonexistent/libmarkdev.so"), QStringLiteral("libm.so.6")}));
    QVERIFY(!link.IsBound());
    QVERIFY(link.Bind({QStringLiteral("/nonexistent/libmarkdev.so"), QStringLiteral(MARKDEV_LIBRARY)}));
    QVERIFY(link.IsBound());
    QCOMPARE(link.BoundPath(), QStringLiteral(MARKDEV_LIBRARY));
}

void DeviceLinkTest::jobsFinishWhileTheApplicationQuits()
{
    // The window is closed while a command waits for the reader: the
    // application's end stops every event loop, the one Run() waits in too.
    // Run() must still return only when its job is done, also for the
    // commands the handler still sends after that.
    DeviceLink link;
    std::atomic<bool> firstDone{false};
    QTimer::singleShot(50, [] { QCoreApplication::exit(0); });
    link.Run([&] {
        QThread::msleep(300);
        firstDone = true;
    });
    QVERIFY(firstDone);
    std::atomic<bool> secondDone{false};
    link.Run([&] {
        QThread::msleep(100);
        secondDone = true;
    });
    QVERIFY(secondDone);
    QVERIFY(!link.IsBusy());
}

QTEST_MAIN(DeviceLinkTest)
#include "tst_device_link.moc"
