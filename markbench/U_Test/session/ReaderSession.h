// The reader session: what every page and full-screen window uses to reach
// the reader and the operator. It owns the device link and its thread, the
// two shared buffers and the command helpers, and shows messages through
// replaceable hooks.
#pragma once

#include "CardErrorMessages.h"
#include "DeviceLink.h"
#include "PlainMessage.h"

#include <QByteArray>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <utility>

// What the program asks of the world outside it. Tests replace these to read
// messages and requests instead of showing or doing them.
struct ShellHooks {
    std::function<void(const QString& text, const QString& caption, QMessageBox::Icon icon)> ShowMessage;
    std::function<void(const QString& path)> OpenFile;  // the shell's "open"
    std::function<void()> EndApplication;
    // Every text handed to OmrS, in order.
    std::function<void(const QByteArray& command)> CommandSent;
};

class ReaderSession {
public:
    ShellHooks Hooks;

    // Shared buffers of the whole program, the full-screen windows included.
    // CommandBuffer is used on the device thread, ReplyBuffer on the
    // window's thread.
    std::array<char, 1024> CommandBuffer{};
    std::array<char, 1024> ReplyBuffer{};

    // Binds markdev from the first candidate that has both entry points.
    bool Bind(const QStringList& candidates) { return Device.Bind(candidates); }
    bool LibraryBound() const { return Device.IsBound(); }

    // Command helpers. Each returns when markdev has returned.
    QByteArray SendCommand(const QByteArray& command);
    // SendCommand with a reply buffer of the caller's that holds a whole
    // 8192-byte read-back window ("r ALL/") and a 0 after it.
    QByteArray SendCommandWide(const QByteArray& command, std::array<char, 8193>& reply);
    void SendOnly(const QByteArray& command);
    // Many short commands in a row (link probes, firmware chunks) in one job
    // of the device thread: each is followed by OmrG, and the run ends early
    // once a reply fails keepGoing (called on the device thread: it may only
    // look at the reply) or budgetMs have passed. Returns the replies of the
    // commands sent, in order; ReplyBuffer holds the last one. The window
    // handles its events during the run as during any command.
    QList<QByteArray> SendCommands(const QList<QByteArray>& commands,
                                   const std::function<bool(const QByteArray& reply)>& keepGoing, int budgetMs);
    // "r A 001" + spaces + "/" (longForm) or "001" + spaces + "/"; the window's
    // bytes are then at the start of ReplyBuffer. False when no window came
    // back: markdev looks for the reader before every text, a read-back
    // included, and answers "08" instead of the window when it is gone
    // (ReplyBuffer then holds "08" as OmrG wrote it).
    bool ReadBack(int spaces, bool longForm);
    // The command, then its read-back when it succeeded: the command's reply,
    // or "08" when the read-back found the reader gone, so that a caller
    // fails the query as it fails the command.
    QByteArray Query(const QByteArray& command, int spaces, bool longForm);
    // A read-back text of the caller's, into ReplyBuffer or into the wide
    // buffer of the curve view; false as for ReadBack.
    bool ReadWindow(const QByteArray& text);
    bool ReadWindowWide(const QByteArray& text, std::array<char, 8193>& reply);
    bool CheckOnline();
    void PumpWait(int milliseconds);
    void ShowMessage(const QString& text, const QString& caption, QMessageBox::Icon icon);
    void ProcessMessages();
    // A device command is under way: timer work that can wait skips its turn.
    bool DeviceBusy() const { return Device.IsBusy(); }
    // The operator's input reaches the control during a device command
    // whenever passes() is true (always, when it is empty); other input waits
    // until the command is done. For controls that stop, pause or close and
    // then start no command of their own.
    void LetThroughDuringCommands(QWidget* control, std::function<bool()> passes = {})
    {
        Device.Input.LetThrough(control, std::move(passes));
    }

    static QString CardErrorMessages(int code) { return ::CardErrorMessages(code); }

private:
    // OmrS with the command, then OmrG into the reply buffer.
    template <std::size_t Size>
    QByteArray Exchange(const QByteArray& command, std::array<char, Size>& reply);
    template <std::size_t Size>
    bool ReadWindowInto(const QByteArray& text, std::array<char, Size>& reply);

    DeviceLink Device;
};
