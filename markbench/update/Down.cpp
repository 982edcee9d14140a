/*
 * Runs the start-up update check on its own QThread. run builds a client, a reachability test and
 * two fetches on the worker thread. It chains them by signals: reachability leads to the list
 * fetch, the list to an optional signature fetch, and a valid result to saving the list. Any
 * failing step quits the thread's event loop with Success left false, and the finished signal then
 * hands Success to Completed.
 */
#include "Down.h"

#include "Reachability.h"
#include "UpdateChecks.h"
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
    // quit ends the exec loop in run, and wait keeps the Thread member alive until run has
    // returned.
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
    HttpFetch list(client);
    HttpFetch signature(client);
    const auto save = [&] {
        Success = SaveWhole(Options.ListFile, list.Body());
        quit();
    };

    QObject::connect(&reachability, &ReachabilityTest::Answered, &list, [&](bool reachable) {
        if (!reachable)
            return quit();
        list.Start(Options.ListUrl, Options.Limits);
    });
    QObject::connect(&list, &HttpFetch::Finished, &list, [&](FetchOutcome outcome) {
        if (outcome != FetchOutcome::Done)
            return quit();
        if (!Options.Key)
            return save();
        FetchLimits limits = Options.Limits;
        // Only the size cap changes for the signature; both timeouts stay those of the list.
        limits.MaxBytes = static_cast<qint64>(firmware::kMaxSignatureFileBytes);
        signature.Start(SignatureUrl(Options.ListUrl), limits);
    });
    QObject::connect(&signature, &HttpFetch::Finished, &signature, [&](FetchOutcome outcome) {
        if (CheckDownloadedSignature(*Options.Key, list.Body(), outcome, signature.Body()).Verdict
            != firmware::SignatureVerdict::Valid)
            return quit();
        save();
    });
    reachability.Start(Options.ListUrl, Options.ReachTimeoutMs);
    exec();
}
