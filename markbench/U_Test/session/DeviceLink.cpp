#include "DeviceLink.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>

#include <condition_variable>
#include <memory>
#include <mutex>

DeviceLink::DeviceLink()
{
    DeviceThread.setObjectName(QStringLiteral("markdev"));
    DeviceContext = new QObject;
    DeviceContext->moveToThread(&DeviceThread);
    connect(&DeviceThread, &QThread::finished, DeviceContext, &QObject::deleteLater);
    DeviceThread.start();
}

DeviceLink::~DeviceLink()
{
    DeviceThread.quit();
    DeviceThread.wait();
    // The library stays loaded until the process ends: QLibrary does not
    // unload on destruction.
}

bool DeviceLink::Bind(const QStringList& candidates)
{
    for (const QString& candidate : candidates) {
        auto library = std::make_unique<QLibrary>(candidate);
        if (!library->load())
            continue;
        auto send = reinterpret_cast<OmrSFunction>(library->resolve("OmrS"));
        auto fetch = reinterpret_cast<OmrGFunction>(library->resolve("OmrG"));
        if (send == nullptr || fetch == nullptr)
            continue;
        OmrS = send;
        OmrG = fetch;
        Library = std::move(library);
        return true;
    }
    return false;
}

QString DeviceLink::BoundPath() const
{
    return Library ? Library->fileName() : QString();
}

namespace {
// What a job and the thread waiting for it share. The job posts the quit to
// the waiting loop only while that loop still exists.
struct JobWait {
    std::mutex Lock;
    std::condition_variable Finished;
    QEventLoop* Loop = nullptr;
    bool Done = false;
};
}

void DeviceLink::Run(const std::function<void()>& job)
{
    if (JobsInFlight++ == 0)
        Input.Hold();
    auto wait = std::make_shared<JobWait>();
    QEventLoop waitForJob;
    wait->Loop = &waitForJob;
    QMetaObject::invokeMethod(DeviceContext, [job, wait] {
        job();
        std::lock_guard<std::mutex> guard(wait->Lock);
        wait->Done = true;
        if (wait->Loop != nullptr)
            QMetaObject::invokeMethod(wait->Loop, &QEventLoop::quit, Qt::QueuedConnection);
        wait->Finished.notify_all();
    }, Qt::QueuedConnection);
    waitForJob.exec();

    // The loop also ends when the application quits (the window was closed
    // during a command), and then no loop runs any more: wait for the job
    // without one. markdev's own time-outs bound the wait.
    std::unique_lock<std::mutex> guard(wait->Lock);
    wait->Loop = nullptr;
    wait->Finished.wait(guard, [&wait] { return wait->Done; });
    guard.unlock();
    if (--JobsInFlight == 0)
        Input.Release();
}

QStringList DefaultMarkdevCandidates()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString fileName = QStringLiteral("libmarkdev.so");
    return {QDir(programDir).filePath(fileName),
            QDir::cleanPath(QDir(programDir).filePath(QStringLiteral("../lib/") + fileName)),
            QDir::cleanPath(QDir(programDir).filePath(QStringLiteral(MARKBENCH_BIN_TO_LIB "/") + fileName)),
            fileName};
}
