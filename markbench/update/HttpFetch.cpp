/*
 * Performs one bounded HTTP GET per Start on a QNetworkAccessManager supplied by the caller. Start
 * resets the state and wires the reply's metaDataChanged, readyRead and finished signals to
 * handlers that check the status, enforce the byte limit and collect the data. Each of these paths
 * ends in End, which stops the total timer, drops the body unless the fetch is Done, detaches and
 * aborts the reply, and emits Finished. A single-shot timer bounds the whole transfer, the
 * request's transfer timeout bounds idle gaps, and Run wraps Start in a local event loop.
 */
#include "HttpFetch.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

constexpr int MaxRedirects = 5;

} // namespace

bool IsWebUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"));
}

void ConfigureUpdateClient(QNetworkAccessManager& client)
{
    client.setProxy(QNetworkProxy::NoProxy);
    client.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

HttpFetch::HttpFetch(QNetworkAccessManager& client, QObject* parent) : QObject(parent), Client(client)
{
    TotalTime.setSingleShot(true);
    connect(&TotalTime, &QTimer::timeout, this, [this] {
        // The Running check ignores a timeout that fires once the fetch has already ended.
        if (Result == FetchOutcome::Running)
            End(FetchOutcome::Failed, QStringLiteral("not done within the time limit"));
    });
}

HttpFetch::~HttpFetch()
{
    if (Reply) {
        // Disconnecting first keeps abort from reaching the handlers of an object that is being
        // destroyed.
        Reply->disconnect(this);
        Reply->abort();
        Reply->deleteLater();
    }
}

void HttpFetch::Start(const QUrl& url, const FetchLimits& limits)
{
    Limits = limits;
    Received.clear();
    Reason.clear();
    Result = FetchOutcome::Running;
    if (!IsWebUrl(url)) {
        // A zero timer defers the failure so that Finished comes after Start returns, while Result
        // already reads Running.
        QTimer::singleShot(0, this, [this] { End(FetchOutcome::Failed, QStringLiteral("not an http or https URL")); });
        return;
    }
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "text/html, */*");
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("markbench"));
    request.setMaximumRedirectsAllowed(MaxRedirects);
    // Covers the connection, the wait for the answer and every gap between
    // data: the transfer fails when nothing arrives for this long.
    request.setTransferTimeout(Limits.IdleTimeoutMs);
    TotalTime.start(Limits.TotalTimeoutMs);
    Reply = Client.get(request);
    connect(Reply, &QNetworkReply::metaDataChanged, this, &HttpFetch::OnMetaData);
    connect(Reply, &QNetworkReply::readyRead, this, &HttpFetch::OnReadyRead);
    connect(Reply, &QNetworkReply::finished, this, &HttpFetch::OnFinished);
}

void HttpFetch::Abort()
{
    if (Result == FetchOutcome::Running)
        End(FetchOutcome::Failed, QStringLiteral("aborted"));
}

FetchOutcome HttpFetch::Run(const QUrl& url, const FetchLimits& limits)
{
    QEventLoop loop;
    connect(this, &HttpFetch::Finished, &loop, &QEventLoop::quit);
    Start(url, limits);
    if (Result == FetchOutcome::Running)
        loop.exec();
    // The loop also ends when the application quits.
    Abort();
    return Result;
}

void HttpFetch::OnMetaData()
{
    if (!SuccessStatus())
        return;  // a redirect being followed, or a failure that OnFinished reports
    // With no Content-Length header this is 0, which passes the limit check and is reported to
    // Began as 0, as is a negative value.
    const qint64 total = Reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (total > Limits.MaxBytes)
        return End(FetchOutcome::TooLarge, QStringLiteral("announced length above the limit"));
    emit Began(total > 0 ? total : 0);
}

void HttpFetch::OnReadyRead()
{
    if (Result != FetchOutcome::Running)
        return;
    if (!SuccessStatus()) {
        Reply->readAll();  // the body of an error page is of no use, whatever its size
        return;
    }
    const qint64 available = Reply->bytesAvailable();
    // The check counts the bytes already held plus those waiting. A body of exactly MaxBytes is
    // accepted and one byte more ends as TooLarge; with MaxBytes 0, any data fails.
    if (Received.size() + available > Limits.MaxBytes)
        return End(FetchOutcome::TooLarge, QStringLiteral("more data than the limit"));
    Received += Reply->read(available);
    emit Progressed(Received.size());
}

void HttpFetch::OnFinished()
{
    if (Result != FetchOutcome::Running)
        return;
    // Collects data that arrived together with the finish; this can still end the fetch as
    // TooLarge.
    OnReadyRead();
    if (Result != FetchOutcome::Running)
        return;
    if (Reply->error() != QNetworkReply::NoError)
        return End(FetchOutcome::Failed, Reply->errorString());
    if (!SuccessStatus())
        return End(FetchOutcome::Failed, QStringLiteral("HTTP status %1").arg(Status()));
    End(FetchOutcome::Done, QString());
}

int HttpFetch::Status() const
{
    return Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool HttpFetch::SuccessStatus() const
{
    // Only 2xx statuses count. Before a status is known the attribute gives 0, and a 3xx redirect
    // also counts as not successful.
    return Status() >= 200 && Status() < 300;
}

void HttpFetch::End(FetchOutcome outcome, const QString& reason)
{
    TotalTime.stop();
    Result = outcome;
    Reason = reason;
    // Partial data is discarded, so Body is empty after any outcome but Done.
    if (outcome != FetchOutcome::Done)
        Received.clear();
    if (Reply) {
        Reply->disconnect(this);
        Reply->abort();
        // deleteLater rather than delete, because End can run inside a slot that this reply is
        // calling.
        Reply->deleteLater();
        Reply = nullptr;
    }
    emit Finished(outcome);
}
