// Shared pieces of the markbench tests: the private folders each test runs
// in, the virtual reader, and a main window whose messages and requests are
// recorded instead of shown.
#pragma once

#include "Page1Acquisition.h"
#include "TForm1.h"

#include <QByteArray>
#include <QList>
#include <QMessageBox>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Creates the folders that XDG_CONFIG_HOME, XDG_RUNTIME_DIR and
// XDG_CACHE_HOME name, so that a test never touches the user's own. Runs by
// itself when a program linked with this code starts.
void PrepareTestFolders();

// Points markdev at no reader at all: no USB library, no serial ports.
void UseNoReader();

// Points the update check at a closed port on loopback. Runs by itself when
// a program linked with this code starts; a test may set another server.
void UseNoUpdateServer();

// One virtual reader on its own pseudo-terminal (and socket, for USB),
// ended when the object goes.
class Omrsim {
public:
    enum class Link { Serial, Usb };
    // Starts omrsim and points markdev at it; false when it did not start
    // (Error() says why).
    bool Start(Link link, const QStringList& extraArguments = {});
    QString Error() const { return Failure; }
    // Stops the reader; Start may then start it again on the same paths.
    void Stop();
    // The process id, for signals (0 when not running).
    qint64 ProcessId() const { return Process.processId(); }
    ~Omrsim();

private:
    QTemporaryDir Folder;
    QProcess Process;
    QString Failure;
};

bool OmrsimAvailable();
QString OmrsimPath();
QString MarkdevPath();

struct RecordedMessage {
    QString Text;
    QString Caption;
    QMessageBox::Icon Icon;
};

// A main window bound to the given library candidates, recording what it
// shows and asks for.
class RecordingWorkbench {
public:
    explicit RecordingWorkbench(const QStringList& candidates = {MarkdevPath()});
    // Shows the window and waits until start-up has run.
    bool Start();

    std::unique_ptr<TForm1> Form;
    QList<RecordedMessage> Messages;
    QList<QByteArray> Commands;
    QStringList OpenedFiles;
    int EndRequests = 0;

    template <typename T>
    T* Find(const char* name) const
    {
        return Form->findChild<T*>(QString::fromLatin1(name));
    }
    // The page of the given class.
    template <typename T>
    T* Page() const
    {
        return Form->findChild<T*>();
    }
    // Commands sent since the last call.
    QList<QByteArray> TakeCommands();
    // The messages shown so far, one a line, for failure reports.
    QByteArray MessageTexts() const;
};

// Sends a command and a read-back straight through markdev (not through the
// window) and returns the first length bytes of the window; empty when the
// command failed. The reference a window's display is checked against.
QByteArray ReadThroughMarkdev(const QByteArray& command, const QByteArray& readBack, int length);

// "001" or "r A 001", n spaces and "/": the read-back texts.
QByteArray ShortReadBack(int spaces);
QByteArray LongReadBack(int spaces);

// Writes a card deck into the folder and returns the reader's arguments that
// use it ("--deck" and its path); empty when the file could not be written.
QStringList DeckArguments(const QTemporaryDir& folder, const QByteArray& deck);

// Starts a reader over USB with the deck (none when empty) and the further
// arguments, then a window on it that has shown no message. A failure is a
// test failure (check QTest::currentTestFailed()).
void StartDeckBench(const QTemporaryDir& folder, const QByteArray& deck, const QStringList& arguments,
                    std::unique_ptr<Omrsim>& reader, std::unique_ptr<RecordingWorkbench>& bench);

class GrayGrid;
class QColor;
// The colour painted just inside the top left corner of a cell of the gray
// grid (row 0 is the line-number row), scrolled into view first.
QColor PaintedCellColour(GrayGrid& grid, int column, int row);
