/*
 * Builds the test harness. Start-up hooks create private XDG folders and point the update check at
 * a closed port. Omrsim launches the virtual reader and points markdev at it through environment
 * variables, but only once the reader reports ready. RecordingWorkbench wraps the main window with
 * hooks that record its messages, opened files, end requests and commands instead of acting on
 * them. StartDeckBench starts the reader before the window, so the variables are in place before
 * the window's start-up runs.
 */
#include "TestEnvironment.h"

#include "GrayGrid.h"
#include "ReplyText.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLibrary>
#include <QSignalSpy>
#include <QTest>

#include <array>

#include <csignal>
#include <sys/prctl.h>


void PrepareTestFolders()
{
    // Only variables that are set are handled. Each folder is created and limited to its owner,
    // which Qt expects of XDG_RUNTIME_DIR.
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"}) {
        const QString path = qEnvironmentVariable(variable);
        if (path.isEmpty())
            continue;
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}
// Before the application object exists: Qt looks at these folders early.
Q_CONSTRUCTOR_FUNCTION(PrepareTestFolders)

void UseNoUpdateServer()
{
    // A closed port on loopback: the start-up update check fails at once
    // and never leaves the machine.
    qputenv("MARKBENCH_UPDATE_BASE", "http://127.0.0.1:1/");
}
Q_CONSTRUCTOR_FUNCTION(UseNoUpdateServer)

void UseNoReader()
{
    // Paths that do not exist leave markdev no USB library and no serial ports. Omrsim::Start
    // replaces the ones for its own link once the reader is ready.
    qputenv("MARKDEV_CH375_LIBRARY", "/nonexistent/libch375.so");
    qputenv("MARKDEV_COM1", "/nonexistent/com1");
    qputenv("MARKDEV_COM2", "/nonexistent/com2");
}

QString OmrsimPath()
{
    return QStringLiteral(OMRSIM_PROGRAM);
}

QString MarkdevPath()
{
    return QStringLiteral(MARKDEV_LIBRARY);
}

bool OmrsimAvailable()
{
    return QFile::exists(OmrsimPath());
}

bool Omrsim::Start(Link link, const QStringList& extraArguments)
{
    // Clearing first means a variable left by an earlier Start on the other link no longer points
    // markdev at that route. Both paths lie in this object's own temporary folder, so readers do
    // not clash and a restart after Stop reuses them.
    UseNoReader();
    const QString serialPath = Folder.filePath(QStringLiteral("com1"));
    const QString socketPath = Folder.filePath(QStringLiteral("usb.sock"));
    QStringList arguments;
    if (link == Link::Serial)
        arguments << QStringLiteral("--serial") << serialPath;
    else
        arguments << QStringLiteral("--usb") << socketPath;
    arguments << extraArguments;
    // Standard output is scanned for the ready line; standard error is kept apart for the failure
    // text.
    Process.setProcessChannelMode(QProcess::SeparateChannels);
    // A test program that dies (a watchdog, a time-out) takes its reader along.
    Process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    Process.start(OmrsimPath(), arguments);
    if (!Process.waitForStarted(5000)) {
        Failure = QStringLiteral("omrsim did not start: ") + Process.errorString();
        return false;
    }
    QByteArray output;
    // Polls in steps of 100 ms for up to 10 s, failing early if the process exits. Output
    // accumulates, so a ready line split across two reads is still found.
    QDeadlineTimer deadline(10000);
    while (!output.contains("omrsim: ready")) {
        if (deadline.hasExpired() || Process.state() != QProcess::Running) {
            Failure = QStringLiteral("omrsim not ready: ") + QString::fromLocal8Bit(Process.readAllStandardError());
            return false;
        }
        Process.waitForReadyRead(100);
        output += Process.readAllStandardOutput();
    }
    // Serial points COM1 at the reader's pseudo-terminal. USB swaps in the simulated CH375 library
    // and passes the socket path in OMRSIM_USB.
    if (link == Link::Serial) {
        qputenv("MARKDEV_COM1", serialPath.toLocal8Bit());
    } else {
        qputenv("MARKDEV_CH375_LIBRARY", CH375SIM_LIBRARY);
        qputenv("OMRSIM_USB", socketPath.toLocal8Bit());
    }
    return true;
}

void Omrsim::Stop()
{
    // Stop does nothing when the reader is not running, so the destructor after an explicit Stop
    // is harmless. Otherwise the reader gets 5 s to end on terminate, then is killed and given 2 s
    // more.
    if (Process.state() == QProcess::NotRunning)
        return;
    Process.terminate();
    if (!Process.waitForFinished(5000)) {
        Process.kill();
        Process.waitForFinished(2000);
    }
}

Omrsim::~Omrsim()
{
    Stop();
}

RecordingWorkbench::RecordingWorkbench(const QStringList& candidates)
    : Form(std::make_unique<TForm1>(candidates))
{
    // Each hook appends to the matching public list. Commands keeps every command until
    // TakeCommands empties it.
    Form->Session.Hooks.ShowMessage = [this](const QString& text, const QString& caption, QMessageBox::Icon icon) {
        Messages.append({text, caption, icon});
    };
    Form->Session.Hooks.OpenFile = [this](const QString& path) { OpenedFiles.append(path); };
    Form->Session.Hooks.EndApplication = [this] { ++EndRequests; };
    Form->Session.Hooks.CommandSent = [this](const QByteArray& command) { Commands.append(command); };
}

bool RecordingWorkbench::Start()
{
    // The spy exists before show, so a StartupFinished emitted during show still counts. Returns
    // false if none arrives within 15 s.
    QSignalSpy started(Form.get(), &TForm1::StartupFinished);
    Form->show();
    return started.wait(15000);
}

QList<QByteArray> RecordingWorkbench::TakeCommands()
{
    QList<QByteArray> taken;
    // The swap hands over the list and leaves Commands empty in one step.
    taken.swap(Commands);
    return taken;
}

QByteArray RecordingWorkbench::MessageTexts() const
{
    QStringList texts;
    for (const RecordedMessage& message : Messages)
        texts.append(message.Text);
    return texts.join(QChar('\n')).toUtf8();
}

QByteArray ShortReadBack(int spaces)
{
    // ShortReadBack(3) gives "001   /", and LongReadBack(3) gives "r A 001   /".
    return "001" + QByteArray(spaces, ' ') + "/";
}

QByteArray LongReadBack(int spaces)
{
    return "r A 001" + QByteArray(spaces, ' ') + "/";
}

QByteArray ReadThroughMarkdev(const QByteArray& command, const QByteArray& readBack, int length)
{
    QLibrary library(MarkdevPath());
    auto send = reinterpret_cast<void (*)(const char*)>(library.resolve("OmrS"));
    auto fetch = reinterpret_cast<void (*)(char*)>(library.resolve("OmrG"));
    // Length is bounded by the 1024-byte reply buffer. The command's reply must count as success
    // before the read-back is sent.
    if (!send || !fetch || length < 0 || length > 1024)
        return {};
    std::array<char, 1024> reply{};
    send(command.constData());
    fetch(reply.data());
    if (!IsSuccessReply(ReplyTextOf(reply.data(), reply.size())))
        return {};
    send(readBack.constData());
    fetch(reply.data());
    // Exactly length bytes are copied from the buffer, whether or not the reply's text ends
    // earlier.
    return QByteArray(reply.data(), length);
}

QStringList DeckArguments(const QTemporaryDir& folder, const QByteArray& deck)
{
    // The name is fixed, so a second deck in the same folder overwrites the first.
    const QString path = folder.filePath(QStringLiteral("deck.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(deck) != deck.size())
        return {};
    return {QStringLiteral("--deck"), path};
}

void StartDeckBench(const QTemporaryDir& folder, const QByteArray& deck, const QStringList& arguments,
                    std::unique_ptr<Omrsim>& reader, std::unique_ptr<RecordingWorkbench>& bench)
{
    QStringList extra = arguments;
    // An empty deck adds no "--deck" arguments. A failed QVERIFY returns from this function at
    // once, which can leave reader or bench unset.
    if (!deck.isEmpty()) {
        const QStringList deckArguments = DeckArguments(folder, deck);
        QVERIFY(!deckArguments.isEmpty());
        extra << deckArguments;
    }
    reader = std::make_unique<Omrsim>();
    QVERIFY2(reader->Start(Omrsim::Link::Usb, extra), qPrintable(reader->Error()));
    bench = std::make_unique<RecordingWorkbench>();
    QVERIFY(bench->Start());
    QVERIFY2(bench->Messages.isEmpty(), bench->MessageTexts().constData());
}

QColor PaintedCellColour(GrayGrid& grid, int column, int row)
{
    // Row and column are 1-based here, since row 0 is the header. Row 3, column 2 is model index
    // (2, 1). For the header, the grid scrolls to the first row.
    grid.scrollTo(grid.model()->index(std::max(row - 1, 0), column - 1));
    const QImage picture = grid.grab().toImage();
    const bool header = row == 0;
    const QRect cell = header ? QRect(grid.horizontalHeader()->sectionViewportPosition(column - 1), 0,
                                      grid.columnWidth(column - 1), grid.horizontalHeader()->height())
                              : grid.visualRect(grid.model()->index(row - 1, column - 1));
    const QWidget* area = header ? grid.horizontalHeader()->viewport() : grid.viewport();
    // The point one pixel inside the cell is mapped from the header's or table's viewport into
    // grid coordinates. It is then scaled by the device pixel ratio, since the grabbed image is in
    // device pixels.
    const QPoint inside = area->mapTo(&grid, cell.topLeft() + QPoint(1, 1));
    return picture.pixelColor(inside * picture.devicePixelRatio());
}
