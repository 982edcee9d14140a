// The background check at start-up: on a thread of its own, with an HTTP
// client of its own, it tests whether the update server can be reached and
// fetches the update list into the download folder; with a trusted key, only
// a list whose signature beside it on the server holds. It touches no widget; its
// result reaches the thread that created it through the queued signal
// Completed.
#pragma once

#include "HttpFetch.h"
#include "signature_format.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <optional>

struct DownOptions {
    QUrl ListUrl;
    QString ListFile;
    int ReachTimeoutMs = 3000;
    FetchLimits Limits;
    // The list must be signed with this key.
    std::optional<firmware::MinisignKey> Key;
};

class Down : public QObject {
    Q_OBJECT
public:
    explicit Down(const DownOptions& options, QObject* parent = nullptr);
    // Stops a check still running and waits for its thread.
    ~Down() override;

    // Deletes the local list file, so that no stale list is ever used, then
    // starts the check. Once per object.
    void Start();
    bool IsRunning() const { return Worker.isRunning(); }

signals:
    // The list was saved (true), or the check failed or found no server.
    void Completed(bool success);

private:
    class Thread : public QThread {
    public:
        explicit Thread(const DownOptions& options) : Options(options) {}
        const DownOptions Options;
        std::atomic<bool> Success{false};

    protected:
        void run() override;
    };

    Thread Worker;
};
