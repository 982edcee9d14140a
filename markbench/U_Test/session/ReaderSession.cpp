// The helpers through which every page speaks to markdev.
#include "ReaderSession.h"

#include "ReplyText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
// Copies a command text into the shared buffer, cut to fit with its NUL.
void CopyCommand(std::array<char, 1024>& buffer, const QByteArray& command)
{
    const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(command.size()), buffer.size() - 1);
    std::memcpy(buffer.data(), command.constData(), length);
    buffer[length] = '\0';
}
}

QByteArray ReaderSession::SendCommand(const QByteArray& command)
{
    return Exchange(command, ReplyBuffer);
}

QByteArray ReaderSession::SendCommandWide(const QByteArray& command, std::array<char, 8193>& reply)
{
    return Exchange(command, reply);
}

template <std::size_t Size>
QByteArray ReaderSession::Exchange(const QByteArray& command, std::array<char, Size>& reply)
{
    if (Hooks.CommandSent)
        Hooks.CommandSent(command);
    if (!Device.IsBound()) {
        // What OmrG would say with no reader.
        std::memcpy(reply.data(), "08", 3);
    } else {
        // The device thread fills a copy; the reply buffer belongs to this
        // thread and takes the reply once the job is done. Bytes past what
        // OmrG writes keep their older contents.
        auto filled = std::make_shared<std::array<char, Size>>(reply);
        Device.Run([this, command, filled] {
            CopyCommand(CommandBuffer, command);
            Device.OmrS(CommandBuffer.data());
            Device.OmrG(filled->data());
        });
        reply = *filled;
    }
    return ReplyTextOf(reply.data(), reply.size());
}

QList<QByteArray> ReaderSession::SendCommands(const QList<QByteArray>& commands,
                                              const std::function<bool(const QByteArray& reply)>& keepGoing,
                                              int budgetMs)
{
    if (commands.isEmpty())
        return {};
    if (!Device.IsBound())
        return {SendCommand(commands.front())};
    auto reply = std::make_shared<std::array<char, 1024>>(ReplyBuffer);
    auto replies = std::make_shared<QList<QByteArray>>();
    Device.Run([this, &commands, &keepGoing, budgetMs, reply, replies] {
        QElapsedTimer clock;
        clock.start();
        for (const QByteArray& command : commands) {
            CopyCommand(CommandBuffer, command);
            Device.OmrS(CommandBuffer.data());
            Device.OmrG(reply->data());
            replies->append(ReplyTextOf(reply->data(), reply->size()));
            if (!keepGoing(replies->back()) || clock.hasExpired(budgetMs))
                break;
        }
    });
    ReplyBuffer = *reply;
    if (Hooks.CommandSent)
        for (qsizetype i = 0; i < replies->size(); ++i)
            Hooks.CommandSent(commands[i]);
    return *replies;
}

void ReaderSession::SendOnly(const QByteArray& command)
{
    if (Hooks.CommandSent)
        Hooks.CommandSent(command);
    if (!Device.IsBound())
        return;
    // CommandBuffer is only ever used on the device thread.
    Device.Run([this, command] {
        CopyCommand(CommandBuffer, command);
        Device.OmrS(CommandBuffer.data());
    });
}

bool ReaderSession::ReadBack(int spaces, bool longForm)
{
    // The window is as long as the text: at most 208 bytes, well inside
    // ReplyBuffer.
    const int boundedSpaces = std::clamp(spaces, 0, 500);
    QByteArray text = longForm ? QByteArray("r A 001") : QByteArray("001");
    text += QByteArray(boundedSpaces, ' ');
    text += '/';
    return ReadWindow(text);
}

QByteArray ReaderSession::Query(const QByteArray& command, int spaces, bool longForm)
{
    const QByteArray reply = SendCommand(command);
    if (IsSuccessReply(reply) && !ReadBack(spaces, longForm))
        return "08";
    return reply;
}

bool ReaderSession::ReadWindow(const QByteArray& text)
{
    return ReadWindowInto(text, ReplyBuffer);
}

bool ReaderSession::ReadWindowWide(const QByteArray& text, std::array<char, 8193>& reply)
{
    return ReadWindowInto(text, reply);
}

template <std::size_t Size>
bool ReaderSession::ReadWindowInto(const QByteArray& text, std::array<char, Size>& reply)
{
    // Without a reader OmrG writes "08" and its NUL and nothing more; a
    // window is longer and overwrites what follows. The byte after the NUL
    // is set beforehand to a mark: "08", NUL and the mark unchanged mean no
    // window, unless the window itself starts so. A read-back sends nothing
    // to the reader, so asking again with another mark tells the two apart.
    static_assert(Size > 4);
    const auto noWindow = [&reply](char mark) {
        return reply[0] == '0' && reply[1] == '8' && reply[2] == '\0' && reply[3] == mark;
    };
    const char older = reply[3];
    for (const char mark : {'\x5A', '\xA5'}) {
        reply[3] = mark;
        Exchange(text, reply);
        if (!noWindow(mark))
            return true;
    }
    reply[3] = older;  // bytes past what OmrG wrote keep their older contents
    return false;
}

bool ReaderSession::CheckOnline()
{
    const QByteArray reply = SendCommand("R m/");
    if (TrimmedText(reply) == QStringLiteral("U"))
        return true;
    ShowMessage(QCoreApplication::translate("ReaderSession", "通訊錯 未聯機。  檢查電源線與數據線！"),
                QCoreApplication::translate("ReaderSession", "提示"), QMessageBox::Warning);
    return false;
}

void ReaderSession::PumpWait(int milliseconds)
{
    // The full event loop runs while waiting: timers and clicks are handled.
    // A monotonic clock decides when the time is up; a timer alone may fire
    // a little early.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QEventLoop wait;
        QTimer::singleShot(milliseconds - clock.elapsed(), Qt::PreciseTimer, &wait, &QEventLoop::quit);
        // No loop runs once the application is ending (the window was
        // closed during an operation): the operation still gets its time,
        // without spinning.
        if (wait.exec() < 0)
            QThread::msleep(static_cast<unsigned long>(std::max<qint64>(milliseconds - clock.elapsed(), 0)));
    }
}

void ReaderSession::ProcessMessages()
{
    QCoreApplication::processEvents();
}

void ReaderSession::ShowMessage(const QString& text, const QString& caption, QMessageBox::Icon icon)
{
    Hooks.ShowMessage(text, caption, icon);
}
