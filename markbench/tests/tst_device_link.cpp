// The device thread: jobs run there, one at a time, while the window's
// thread waits with its timers still firing and its input sorted by the gate.
#include "DeviceLink.h"

#include <QDialog>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <map>

class DeviceLinkTest : public QObject {
    Q_OBJECT
private slots:
    void jobsRunOnTheDeviceThreadOneAtATime();
    void bindingNeedsBothEntryPoints();
    void jobsFinishWhileTheApplicationQuits();
    void inputDuringAJob_data();
    void inputDuringAJob();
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

void DeviceLinkTest::inputDuringAJob_data()
{
    QTest::addColumn<QStringList>("clicked");
    QTest::addColumn<QStringList>("actingDuringJob");
    QTest::addColumn<QStringList>("actingAfterJob");
    QTest::newRow("page change") << QStringList{"tab"} << QStringList{"tab"} << QStringList{};
    QTest::newRow("stop control") << QStringList{"stop"} << QStringList{"stop"} << QStringList{};
    QTest::newRow("stop control that would start") << QStringList{"start or stop"} << QStringList{}
                                                   << QStringList{"start or stop"};
    QTest::newRow("other controls, in order") << QStringList{"second", "first"} << QStringList{}
                                              << QStringList{"second", "first"};
    QTest::newRow("modal dialog") << QStringList{"dialog"} << QStringList{"dialog"} << QStringList{};
    // Pressed while held, released once it would pass: the release waits
    // with its press, and the click comes whole after the job.
    QTest::newRow("control that passes from between press and release") << QStringList{"passes from release"}
                                                                      << QStringList{} << QStringList{"passes from release"};
}

void DeviceLinkTest::inputDuringAJob()
{
    QFETCH(QStringList, clicked);
    QFETCH(QStringList, actingDuringJob);
    QFETCH(QStringList, actingAfterJob);

    DeviceLink link;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* pages = new QTabWidget(&window);
    pages->addTab(new QWidget, QStringLiteral("one"));
    pages->addTab(new QWidget, QStringLiteral("two"));
    layout->addWidget(pages);
    std::map<QString, QPushButton*> buttons;
    for (const char* name : {"stop", "start or stop", "first", "second", "passes from release"}) {
        buttons[QLatin1String(name)] = new QPushButton(QLatin1String(name), &window);
        layout->addWidget(buttons[QLatin1String(name)]);
    }
    link.Input.LetThrough(buttons["stop"]);
    link.Input.LetThrough(buttons["start or stop"], [] { return false; });
    bool released = false;
    link.Input.LetThrough(buttons["passes from release"], [&released] { return released; });
    window.show();
    QDialog dialog(&window);
    auto* dialogButton = new QPushButton(QStringLiteral("OK"), &dialog);
    buttons["dialog"] = dialogButton;
    if (clicked.contains(QStringLiteral("dialog")))
        dialog.open();

    std::atomic<bool> jobRunning{false};
    QStringList during;
    QStringList after;
    auto record = [&](const QString& name) { (jobRunning ? during : after).append(name); };
    for (auto& [name, button] : buttons)
        QObject::connect(button, &QPushButton::clicked, [&record, name = name] { record(name); });
    QObject::connect(pages, &QTabWidget::currentChanged, [&record] { record(QStringLiteral("tab")); });

    QTimer::singleShot(50, [&] {
        for (const QString& name : clicked) {
            if (name == QLatin1String("tab")) {
                QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(1).center());
            } else if (name == QLatin1String("passes from release")) {
                QTest::mousePress(buttons[name], Qt::LeftButton);
                released = true;
                QTest::mouseRelease(buttons[name], Qt::LeftButton);
            } else {
                QTest::mouseClick(buttons[name], Qt::LeftButton);
            }
        }
    });
    link.Run([&] {
        jobRunning = true;
        QThread::msleep(300);
        jobRunning = false;
    });
    QCOMPARE(during, actingDuringJob);
    QCOMPARE(after, QStringList{});
    // Held input arrives when the window next handles its events.
    QTRY_COMPARE(after, actingAfterJob);
    QVERIFY(!link.Input.Holding());
}

QTEST_MAIN(DeviceLinkTest)
#include "tst_device_link.moc"
