/*
 * Answers whether a TCP connection to the URL's host and port opens before a single-shot timer
 * ends; the timer, the connection and socket errors all feed Answer, and the first decides.
 */
#include "Reachability.h"

ReachabilityTest::ReachabilityTest(QObject* parent) : QObject(parent), Socket(this), Limit(this)
{
    Limit.setSingleShot(true);
    connect(&Limit, &QTimer::timeout, this, [this] { Answer(false); });
    connect(&Socket, &QTcpSocket::connected, this, [this] { Answer(true); });
    connect(&Socket, &QTcpSocket::errorOccurred, this, [this] { Answer(false); });
}

void ReachabilityTest::Start(const QUrl& url, int timeoutMs)
{
    Pending = true;
    if (!url.isValid() || url.host().isEmpty()) {
        // Deferred so that Answered still follows Start's return.
        QTimer::singleShot(0, this, [this] { Answer(false); });
        return;
    }
    Limit.start(timeoutMs);
    Socket.connectToHost(url.host(), UrlPort(url));
}

void ReachabilityTest::Answer(bool reachable)
{
    // Only the first outcome passes; abort keeps a late socket signal from answering again.
    if (!Pending)
        return;
    Pending = false;
    Limit.stop();
    Socket.abort();
    emit Answered(reachable);
}

quint16 UrlPort(const QUrl& url)
{
    const bool secure = url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0;
    return static_cast<quint16>(url.port(secure ? 443 : 80));
}
