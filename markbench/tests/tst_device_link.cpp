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

QTEST_MAIN(DeviceLinkTest)
#include "tst_device_link.moc"
