// A small HTTP server on 127.0.0.1 for the update tests. Each path gets a
// scripted answer that can also go wrong on purpose: an error status, a
// redirect, a wrong length, a dropped connection, a stall, or a slow body.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QTcpServer>

#include <memory>
#include <vector>

class QTcpSocket;

struct ServedAnswer {
    int Status = 200;
    QByteArray Body;
    QByteArray Location;             // sent as a Location header when set
    bool AnnounceLength = true;      // Content-Length header; without it the close ends the body
    qint64 AnnouncedLength = -1;     // -1: the body's true length
    qint64 StallAfter = -1;          // stop sending (but keep the line open) after this many body bytes
    bool SilentStall = false;        // read the request, then send nothing at all
    bool Drop = false;               // close the connection without answering
    int ChunkBytes = 0;              // > 0: send the body in pieces of this size ...
    int PaceMs = 0;                  // ... one every PaceMs
};

Q_DECLARE_METATYPE(ServedAnswer)

// The answer a test gives most: status 200 with this body.
ServedAnswer Serve(const QByteArray& body);

class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer() override;

    bool Start();
    // "http://127.0.0.1:<port>/"
    QString Base() const;
    quint16 Port() const { return Server.serverPort(); }

    // Paths without an answer get 404.
    void Answer(const QByteArray& path, const ServedAnswer& answer);
    // The paths asked for, in order.
    QList<QByteArray> Requests() const { return Asked; }

private:
    struct Connection;
    void Accept();
    void Read(Connection& connection);
    void Respond(Connection& connection, const QByteArray& path);
    void SendNextPiece(Connection& connection);

    QTcpServer Server;
    QHash<QByteArray, ServedAnswer> Answers;
    QList<QByteArray> Asked;
    std::vector<std::unique_ptr<Connection>> Connections;
};
