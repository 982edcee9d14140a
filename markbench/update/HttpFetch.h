// One HTTP GET into memory, bounded in size, in the time it may go without
// receiving anything and in its whole time. Runs on the thread of the client it is given.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

struct FetchLimits {
    qint64 MaxBytes = 0;
    // A transfer that receives nothing for this long fails.
    int IdleTimeoutMs = 30000;
    // A transfer not done after this long fails, however often bytes trickle in.
    int TotalTimeoutMs = 600000;
};

enum class FetchOutcome { Running, Done, Failed, TooLarge };

// A valid http or https URL with a host.
bool IsWebUrl(const QUrl& url);

// Sets up a client for the update server: no proxy, redirects followed only
// when they do not lower the security of the link.
void ConfigureUpdateClient(QNetworkAccessManager& client);

class HttpFetch : public QObject {
    Q_OBJECT
public:
    explicit HttpFetch(QNetworkAccessManager& client, QObject* parent = nullptr);
    ~HttpFetch() override;

    // Starts the transfer; Finished follows, never before Start returns.
    void Start(const QUrl& url, const FetchLimits& limits);
    void Abort();
    // Starts the transfer and waits for its end in a local event loop that
    // handles everything, user input included, so the window stays usable.
    FetchOutcome Run(const QUrl& url, const FetchLimits& limits);

    FetchOutcome Outcome() const { return Result; }
    const QByteArray& Body() const { return Received; }
    QString Failure() const { return Reason; }

signals:
    // The response has begun; total is the length the server announced, 0
    // when it announced none.
    void Began(qint64 total);
    // Bytes received so far.
    void Progressed(qint64 count);
    void Finished(FetchOutcome outcome);

private:
    void OnMetaData();
    void OnReadyRead();
    void OnFinished();
    void End(FetchOutcome outcome, const QString& reason);
    int Status() const;
    bool SuccessStatus() const;

    QNetworkAccessManager& Client;
    QPointer<QNetworkReply> Reply;
    FetchLimits Limits;
    QByteArray Received;
    QTimer TotalTime;
    FetchOutcome Result = FetchOutcome::Running;
    QString Reason;
};
