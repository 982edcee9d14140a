/*
 * Loads the first candidate library that exports both OmrS and OmrG, and runs jobs on one
 * dedicated thread. Run posts each job to a context object living on that thread, then blocks its
 * caller in a local event loop until the job queues that loop's quit; user input is held
 * meanwhile. Destruction stops the thread, which then deletes the context.
 */
#include "DeviceLink.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>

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
        // A library lacking either export is skipped for the next candidate.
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

void DeviceLink::Run(const std::function<void()>& job)
{
    ++JobsInFlight;
    QEventLoop waitForJob;
    QMetaObject::invokeMethod(DeviceContext, [job, &waitForJob] {
        job();
        QMetaObject::invokeMethod(&waitForJob, &QEventLoop::quit, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
    // Other events still run here, so a further Run can begin inside this one.
    waitForJob.exec(QEventLoop::ExcludeUserInputEvents);
    --JobsInFlight;
}

QStringList DefaultMarkdevCandidates()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString fileName = QStringLiteral("libmarkdev.so");
    // Tried in order: beside the program, in ../lib next to it, then the bare name for the
    // loader's own search.
    return {QDir(programDir).filePath(fileName),
            QDir::cleanPath(QDir(programDir).filePath(QStringLiteral("../lib/") + fileName)),
            fileName};
}
