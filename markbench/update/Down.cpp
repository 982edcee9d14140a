#include "Down.h"

#include "Reachability.h"
#include "UpdateLocations.h"

#include <QFile>
#include <QNetworkAccessManager>

Down::Down(const DownOptions& options, QObject* parent) : QObject(parent), Worker(options)
{
    // Emitted on the worker thread; the receiver lives here, so the
    // connection is queued.
    connect(&Worker, &QThread::finished, this, [this] { emit Completed(Worker.Success.load()); });
}

Down::~Down()
{
    Worker.quit();
    Worker.wait();
}

void Down::Start()
{
    QFile::remove(Worker.Options.ListFile);
    Worker.start();
}

void Down::Thread::run()
{
    QNetworkAccessManager client;
    ConfigureUpdateClient(client);
    ReachabilityTest reachability;
    HttpFetch fetch(client);

    QObject::connect(&reachability, &ReachabilityTest::Answered, &fetch, [&](bool reachable) {
        if (!reachable)
            return quit();
        fetch.Start(Options.ListUrl, Options.Limits);
    });
    QObject::connect(&fetch, &HttpFetch::Finished, &fetch, [&](FetchOutcome outcome) {
        Success = outcome == FetchOutcome::Done && SaveWhole(Options.ListFile, fetch.Body());
        quit();
    });
    reachability.Start(Options.ListUrl, Options.ReachTimeoutMs);
    exec();
}
