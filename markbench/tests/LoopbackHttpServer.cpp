/*
 * Serves scripted HTTP answers on loopback. Accept takes each new socket into a Connection owned
 * by the server, and Read gathers the request until the blank line that ends its headers. Respond
 * then looks up the request path among the answers given to Answer and writes the head and body,
 * while SendNextPiece feeds a paced body one piece per timer tick. Every path asked for is logged
 * in order, whatever the answer. Each Connection keeps a copy of its answer, so pacing follows
 * that copy even if Answer is called again meanwhile.
 */
#include "LoopbackHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace {

// A request that grows past this many bytes is aborted before its headers end, so a client that
// never sends the blank line cannot grow the buffer without bound.
constexpr qsizetype MaxRequestBytes = 16384;

// Status codes outside this list still get a well-formed status line, with the phrase "Status".
QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

// Answered flips once, when the headers are complete. Pending holds the body bytes a paced answer
// has not written yet.
struct LoopbackHttpServer::Connection {
    QTcpSocket* Socket = nullptr;
    QByteArray Request;
    bool Answered = false;
    ServedAnswer Answer;
    QByteArray Pending;  // body bytes still to send
    QTimer Pace;
};

ServedAnswer Serve(const QByteArray& body)
{
    ServedAnswer answer;
    answer.Body = body;
    return answer;
}

LoopbackHttpServer::LoopbackHttpServer()
{
    connect(&Server, &QTcpServer::newConnection, this, &LoopbackHttpServer::Accept);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Pacing is stopped and the socket's signals to this server are cut before the abort, so
    // nothing the abort emits reaches a handler of a server being destroyed.
    for (auto& connection : Connections) {
        connection->Pace.stop();
        connection->Socket->disconnect(this);
        connection->Socket->abort();
    }
}

bool LoopbackHttpServer::Start()
{
    // Port 0 lets the system pick a free port; Base and Port read it back afterwards.
    return Server.listen(QHostAddress::LocalHost, 0);
}

QString LoopbackHttpServer::Base() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(Server.serverPort());
}

void LoopbackHttpServer::Answer(const QByteArray& path, const ServedAnswer& answer)
{
    Answers.insert(path, answer);
}

void LoopbackHttpServer::Accept()
{
    // One newConnection signal can stand for several sockets, hence the loop. The lambdas hold a
    // reference to the Connection, which stays valid because each Connection lives in its own heap
    // block, and growing the vector moves only the pointers.
    while (QTcpSocket* socket = Server.nextPendingConnection()) {
        socket->setParent(this);
        auto connection = std::make_unique<Connection>();
        connection->Socket = socket;
        Connection& added = *connection;
        Connections.push_back(std::move(connection));
        connect(socket, &QTcpSocket::readyRead, this, [this, &added] { Read(added); });
        connect(&added.Pace, &QTimer::timeout, this, [this, &added] { SendNextPiece(added); });
    }
}

void LoopbackHttpServer::Read(Connection& connection)
{
    // After the answer, further bytes are read and thrown away so they do not pile up.
    if (connection.Answered) {
        connection.Socket->readAll();
        return;
    }
    connection.Request += connection.Socket->readAll();
    if (connection.Request.size() > MaxRequestBytes) {
        connection.Socket->abort();
        return;
    }
    if (!connection.Request.contains("\r\n\r\n"))
        return;
    // The request is marked answered before it is parsed, so it gets one answer even if malformed.
    // "GET /omr/update.ini HTTP/1.1" splits into three parts with path "/omr/update.ini". A line
    // with fewer than two parts gives an empty path, which is logged and looked up like any other.
    connection.Answered = true;
    // "GET /omr/update.ini HTTP/1.1"
    const QList<QByteArray> requestLine = connection.Request.left(connection.Request.indexOf("\r\n")).split(' ');
    const QByteArray path = requestLine.size() >= 2 ? requestLine.at(1) : QByteArray();
    Asked.append(path);
    Respond(connection, path);
}

void LoopbackHttpServer::Respond(Connection& connection, const QByteArray& path)
{
    ServedAnswer answer;
    // An unknown path gets a default answer with status 404 and an empty body.
    if (Answers.contains(path))
        answer = Answers.value(path);
    else
        answer.Status = 404;
    connection.Answer = answer;
    // Drop closes without writing a byte. SilentStall leaves the line open and silent until the
    // client gives up or the server is destroyed.
    if (answer.Drop) {
        connection.Socket->disconnectFromHost();
        return;
    }
    if (answer.SilentStall)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.Status) + ' ' + ReasonPhrase(answer.Status) + "\r\n";
    if (!answer.Location.isEmpty())
        head += "Location: " + answer.Location + "\r\n";
    if (answer.AnnounceLength) {
        // A length other than the body's tests a wrong header: announcing 20 for a 10-byte body
        // leaves the client 10 bytes short when the close comes.
        const qint64 length = answer.AnnouncedLength >= 0 ? answer.AnnouncedLength : answer.Body.size();
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    connection.Socket->write(head);
    // StallAfter cuts the body. With 100 on a 1000-byte body, only the first 100 bytes go out, and
    // the disconnect below is skipped.
    connection.Pending = answer.StallAfter >= 0 ? answer.Body.left(answer.StallAfter) : answer.Body;
    // With pieces, nothing of the body goes out now: the first piece waits for the first timer
    // tick, PaceMs later.
    if (answer.ChunkBytes > 0) {
        connection.Pace.start(answer.PaceMs);
        return;
    }
    connection.Socket->write(connection.Pending);
    connection.Pending.clear();
    if (answer.StallAfter < 0)
        connection.Socket->disconnectFromHost();
}

void LoopbackHttpServer::SendNextPiece(Connection& connection)
{
    // Each tick writes at most ChunkBytes: 2500 bytes in pieces of 1000 take three ticks, sending
    // 1000, 1000 and 500. An empty body stops on the first tick.
    connection.Socket->write(connection.Pending.left(connection.Answer.ChunkBytes));
    connection.Pending.remove(0, connection.Answer.ChunkBytes);
    if (!connection.Pending.isEmpty())
        return;
    connection.Pace.stop();
    if (connection.Answer.StallAfter < 0)
        connection.Socket->disconnectFromHost();
}
