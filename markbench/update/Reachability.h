// Whether the update server can be reached at all: a TCP connection to the
// URL's host and port within a short time. Answers once, on the thread it
// lives in.
#pragma once

#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

class ReachabilityTest : public QObject {
    Q_OBJECT
public:
    explicit ReachabilityTest(QObject* parent = nullptr);
    // Answered follows, never before Start returns.
    void Start(const QUrl& url, int timeoutMs);

signals:
    void Answered(bool reachable);

private:
    void Answer(bool reachable);

    QTcpSocket Socket;
    QTimer Limit;
    bool Pending = false;
};

// The port a URL names, or its scheme's usual one.
quint16 UrlPort(const QUrl& url);
