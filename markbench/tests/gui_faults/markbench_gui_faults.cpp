// One run of the window's fault campaign (scripts/gui-faults runs them all):
// a virtual reader, the real window offscreen, one page operation under one
// fault, then the same operation on a faultless reader.
//
//   markbench_gui_faults --line usb|serial --op NAME --fault NAME --work DIR --baseline FILE
//   markbench_gui_faults --list        the operations
//
// Fault "none" is the faultless run: it writes what the window showed into
// FILE; every other fault compares with it. The window is started on a
// faultless reader (the start-up operation excepted), the reader is then
// restarted with the fault, the operation is carried out through its
// controls, and the reader is restarted without the fault for the next
// operation. The last line of standard output is
//   RESULT <outcome> <idle|STUCK> <files-ok|FILES-WRONG> <next-ok|NEXT-FAILED> <failure text>
// and a run whose operation does not end within its limit prints
//   RESULT HUNG
// and ends at once.
#include "FaultOperations.h"
#include "FaultVerdict.h"
#include "LoopbackHttpServer.h"
#include "Page4CardTest.h"
#include "Page7Firmware.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

// An operation that takes longer than this is hung: every markdev call ends
// within its own 60 s limit, and no operation of the campaign makes more
// than a few calls that wait for a silent reader.
constexpr int OperationLimitMs = 150000;

void Print(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Ends the process with "RESULT HUNG" when the operation has not ended in
// time: a window that does not come back cannot be examined further.
class Watchdog {
public:
    explicit Watchdog(const QString& what) : What(what), Thread([this] { Watch(); }) {}
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> guard(Lock);
            Done = true;
        }
        Finished.notify_all();
        Thread.join();
    }

private:
    void Watch()
    {
        std::unique_lock<std::mutex> guard(Lock);
        if (Finished.wait_for(guard, std::chrono::milliseconds(OperationLimitMs), [this] { return Done; }))
            return;
        std::fprintf(stderr, "gui-faults: %s did not end within %d ms\n", qPrintable(What), OperationLimitMs);
        std::printf("RESULT HUNG\n");
        std::fflush(stdout);
        _exit(3);  // the reader ends with its parent
    }

    QString What;
    std::mutex Lock;
    std::condition_variable Finished;
    bool Done = false;
    std::thread Thread;
};

// The reader switched off in the middle of an operation and on again a
// second later. USB: it leaves the bus and comes back with its state reset;
// serial: it falls silent, then comes back reset.
class PowerCut {
public:
    PowerCut(qint64 pid, bool usb) : Pid(static_cast<pid_t>(pid)), Usb(usb) {}
    ~PowerCut()
    {
        if (Thread.joinable())
            Thread.join();
    }
    void SwitchOff()
    {
        if (Thread.joinable() || Pid <= 0)
            return;
        kill(Pid, Usb ? SIGUSR1 : SIGSTOP);
        Thread = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            kill(Pid, SIGHUP);
            kill(Pid, Usb ? SIGUSR2 : SIGCONT);
        });
    }

private:
    pid_t Pid;
    bool Usb;
    std::thread Thread;
};

QStringList FaultArguments(const QString& fault, bool usb)
{
    if (fault == QStringLiteral("silent_start"))
        return {"--silent-after", "0"};
    // Counted from the operation's first frame, the online check's: after
    // one frame the operation's first command goes unanswered, after two
    // what follows it (further frames of its answer, the next command).
    if (fault == QStringLiteral("silent_after_1"))
        return {"--silent-after", "1"};
    if (fault == QStringLiteral("silent_after_2"))
        return {"--silent-after", "2"};
    // The line drops after the reader's second frame and is back 300 ms later.
    if (fault == QStringLiteral("drop_back"))
        return {"--drop-after", "2"};
    if (fault == QStringLiteral("corrupt_10pc"))
        return {"--corrupt-rate", "0.10"};
    if (fault == QStringLiteral("endless_stuck"))
        return {"--endless-data", "stuck"};
    if (fault == QStringLiteral("endless_cycle"))
        return {"--endless-data", "cycle"};
    // Serial: the online probe's answer (and the probe, preamble included)
    // take 71 ms of the probe's 80 ms. USB: a whole frame and its answer
    // take 1.1 s of the shortened 1.5 s wait.
    if (fault == QStringLiteral("slow_near_limit"))
        return {"--baud", usb ? "640" : "2400"};
    return {};
}

bool KnownFault(const QString& fault)
{
    return fault == QStringLiteral("none") || fault == QStringLiteral("off_on") || !FaultArguments(fault, true).isEmpty();
}

QByteArray Pattern(int size, int step, int offset)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * step + offset) & 0xFF);
    return bytes;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Four good cards with the same string, then no card: a continuous run
// reads four and ends.
QByteArray Deck()
{
    QByteArray deck;
    for (int i = 0; i < 4; ++i)
        deck += "card 30\nstring 20261213 GUIFAULTS 0123456789\nlines 20\n";
    deck += "card 16\n";
    return deck;
}

QString FileDigest(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return QStringLiteral("absent");
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unreadable");
    return QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex());
}

QJsonObject ToJson(const Observation& observation)
{
    QJsonObject controls;
    for (auto i = observation.Controls.cbegin(); i != observation.Controls.cend(); ++i)
        controls.insert(i.key(), i.value());
    QJsonObject files;
    for (auto i = observation.Files.cbegin(); i != observation.Files.cend(); ++i)
        files.insert(i.key(), i.value());
    return {{"messages", QJsonArray::fromStringList(observation.Messages)},
            {"result", observation.Result},
            {"report", observation.Report},
            {"controls", controls},
            {"busy", QJsonArray::fromStringList(observation.Busy)},
            {"files", files}};
}

Observation FromJson(const QJsonObject& json)
{
    Observation observation;
    for (const QJsonValue& text : json.value("messages").toArray())
        observation.Messages.append(text.toString());
    observation.Result = json.value("result").toString();
    observation.Report = json.value("report").toString();
    const QJsonObject controls = json.value("controls").toObject();
    for (auto i = controls.begin(); i != controls.end(); ++i)
        observation.Controls.insert(i.key(), i.value().toString());
    for (const QJsonValue& busy : json.value("busy").toArray())
        observation.Busy.append(busy.toString());
    const QJsonObject files = json.value("files").toObject();
    for (auto i = files.begin(); i != files.end(); ++i)
        observation.Files.insert(i.key(), i.value().toString());
    return observation;
}

class CampaignRun {
public:
    CampaignRun(const FaultOperation& operation, bool usb, const QString& fault, const QString& work)
        : Operation(operation), Usb(usb), Fault(fault), Work(work)
    {
    }

    int Execute(const QString& baselineFile);

private:
    QStringList ReaderArguments(bool withFault) const
    {
        QStringList arguments{"--firmware", Work.filePath("fw.bin"), "--deck",     Work.filePath("deck.txt"),
                              "--image-out", Work.filePath("stored.bin"), "--firmware-version", "1.08.02"};
        if (withFault)
            arguments << FaultArguments(Fault, Usb);
        return arguments;
    }
    bool StartReader(bool withFault)
    {
        Reader.Stop();
        if (Reader.Start(Usb ? Omrsim::Link::Usb : Omrsim::Link::Serial, ReaderArguments(withFault)))
            return true;
        std::fprintf(stderr, "gui-faults: %s\n", qPrintable(Reader.Error()));
        return false;
    }
    QWidget* Root() const;
    // Carries the operation (or, for start-up, the showing of the window)
    // out under the watchdog.
    void Act(const FaultOperation& operation, OperationContext& context);
    void Observe(const FaultOperation& operation, OperationContext& context, Observation& observation);

    const FaultOperation& Operation;
    bool Usb;
    QString Fault;
    QDir Work;
    Omrsim Reader;
    LoopbackHttpServer Server;
    std::unique_ptr<RecordingWorkbench> Bench;
};

QWidget* CampaignRun::Root() const
{
    auto* pages = Bench->Find<QTabWidget>("RzPageControl1");
    return Operation.Name == QStringLiteral("startup") ? static_cast<QWidget*>(Bench->Form.get())
                                                       : pages->widget(Operation.Page);
}

void CampaignRun::Act(const FaultOperation& operation, OperationContext& context)
{
    const Watchdog watchdog(operation.Name);
    if (operation.Name != QStringLiteral("startup")) {
        operation.Act(context);
        QTest::qWait(100);  // what the operation left queued (batched memo lines) runs
        return;
    }
    QSignalSpy started(Bench->Form.get(), &TForm1::StartupFinished);
    QSignalSpy checked(Bench->Form.get(), &TForm1::UpdateCheckFinished);
    Bench->Form->show();
    if (!started.wait(OperationLimitMs) || (checked.isEmpty() && !checked.wait(30000)))
        std::fprintf(stderr, "gui-faults: start-up did not finish\n");
}

void CampaignRun::Observe(const FaultOperation& operation, OperationContext& context, Observation& observation)
{
    for (const RecordedMessage& message : Bench->Messages)
        observation.Messages.append(message.Text);
    observation.Result = operation.Result(context);
    observation.Report = operation.Report(context);
    ObserveControls(*Bench, Root(), observation);
    for (const QString& file : operation.Files(context))
        observation.Files.insert(QFileInfo(file).fileName(), FileDigest(file));
}

int CampaignRun::Execute(const QString& baselineFile)
{
    const QByteArray servedImage = Pattern(2500, 13, 5);
    if (!WriteFile(Work.filePath("fw.bin"), Pattern(3000, 7, 3)) || !WriteFile(Work.filePath("new.bin"), Pattern(2000, 11, 1))
        || !WriteFile(Work.filePath("served.bin"), servedImage) || !WriteFile(Work.filePath("deck.txt"), Deck())
        || !Server.Start())
        return 2;
    qputenv("MARKBENCH_UPDATE_BASE", Server.Base().toUtf8());

    const bool startup = Operation.Name == QStringLiteral("startup");
    if (!StartReader(startup))
        return 2;
    Bench = std::make_unique<RecordingWorkbench>();
    Bench->Page<Page4CardTest>()->MemoFormatFolders = {Work.filePath("program")};
    const QString backupFile = Work.filePath("backup.bin");
    Bench->Page<Page7Firmware>()->ChooseBackupFile = [backupFile](const QString&) { return backupFile; };
    OperationContext context{*Bench,
                             Server,
                             Usb,
                             Work.filePath("fw.bin"),
                             Work.filePath("new.bin"),
                             Work.filePath("stored.bin"),
                             backupFile,
                             Work.filePath("served.bin")};

    // The reader switched off and on: at the operation's second command.
    std::unique_ptr<PowerCut> powerCut;
    int commandsSeen = 0;
    bool cutArmed = false;
    const auto recordCommand = Bench->Form->Session.Hooks.CommandSent;
    Bench->Form->Session.Hooks.CommandSent = [&](const QByteArray& command) {
        recordCommand(command);
        if (cutArmed && ++commandsSeen == 2)
            powerCut->SwitchOff();
    };

    Observation before;
    if (startup) {
        ObserveControls(*Bench, Root(), before);
    } else {
        QSignalSpy checked(Bench->Form.get(), &TForm1::UpdateCheckFinished);
        if (!Bench->Start() || (checked.isEmpty() && !checked.wait(30000)))
            return 2;
        if (!Bench->Messages.isEmpty()) {
            std::fprintf(stderr, "gui-faults: start-up showed: %s\n", Bench->MessageTexts().constData());
            return 2;
        }
        // The update list offers newer firmware only from now on: start-up
        // found none and updated nothing.
        Server.Answer("/omr/update.ini",
                      Serve("[Version]\r\nFirmware_Version1=1.08.05\r\nFirmware_SHA256_1="
                            + QCryptographicHash::hash(servedImage, QCryptographicHash::Sha256).toHex() + "\r\n"));
        Server.Answer("/omr/1.08.05.bin", Serve(servedImage));
        Bench->Find<QTabWidget>("RzPageControl1")->setCurrentIndex(Operation.Page);
        Operation.Prepare(context);
        if (!StartReader(true))
            return 2;
        Observe(Operation, context, before);
        Bench->Messages.clear();
    }
    if (Fault == QStringLiteral("off_on")) {
        powerCut = std::make_unique<PowerCut>(Reader.ProcessId(), Usb);
        cutArmed = true;
    }

    Observation run;
    Act(Operation, context);
    Observe(Operation, context, run);
    cutArmed = false;
    powerCut.reset();

    // The next operation, on a faultless reader. After start-up, the
    // calibration read stands for it.
    const FaultOperation& next = startup ? *FindFaultOperation(QStringLiteral("calibration_read")) : Operation;
    if (!StartReader(false))
        return 2;
    Bench->Find<QTabWidget>("RzPageControl1")->setCurrentIndex(next.Page);
    Bench->Messages.clear();
    Observation afterwards;
    Act(next, context);
    Observe(next, context, afterwards);

    Observation faultless = run;
    Observation faultlessNext = afterwards;
    if (Fault == QStringLiteral("none")) {
        QFile file(baselineFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(QJsonDocument(QJsonObject{{"run", ToJson(run)}, {"next", ToJson(afterwards)}}).toJson())
                   < 0)
            return 2;
    } else {
        QFile file(baselineFile);
        const QJsonObject saved =
            file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
        if (saved.isEmpty()) {
            std::fprintf(stderr, "gui-faults: no faultless run in %s\n", qPrintable(baselineFile));
            return 2;
        }
        faultless = FromJson(saved.value("run").toObject());
        faultlessNext = FromJson(saved.value("next").toObject());
    }

    const Verdict verdict = Judge(before, run, faultless, Operation.Observable);
    const bool nextWorks = SameOutcome(afterwards, faultlessNext);
    std::fprintf(stderr, "messages: %s\nresult: %s\nfaultless result: %s\n", qPrintable(run.Messages.join(" / ")),
                 qPrintable(run.Result.left(200)), qPrintable(faultless.Result.left(200)));
    if (!verdict.ControlsIdle)
        std::fprintf(stderr, "stuck: %s\n", qPrintable(verdict.StuckControls));
    if (!verdict.FilesRight)
        std::fprintf(stderr, "wrong files: %s\n", qPrintable(verdict.WrongFiles));
    if (!nextWorks)
        std::fprintf(stderr, "next: %s | %s\n", qPrintable(afterwards.Messages.join(" / ")),
                     qPrintable(afterwards.Result.left(200)));
    QString text = verdict.FailureText;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    Print(QStringLiteral("RESULT %1 %2 %3 %4 %5")
              .arg(OutcomeName(verdict.What), verdict.ControlsIdle ? "idle" : "STUCK",
                   verdict.FilesRight ? "files-ok" : "FILES-WRONG", nextWorks ? "next-ok" : "NEXT-FAILED", text));
    Bench.reset();  // before the hooks' captures go
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    // A silent USB reader costs the shortened wait, not markdev's 9 s.
    if (qEnvironmentVariableIsEmpty("OMRSIM_USB_TIMEOUT_MS"))
        qputenv("OMRSIM_USB_TIMEOUT_MS", "1500");
    QApplication application(argc, argv);
    QCommandLineParser parser;
    for (const char* name : {"line", "op", "fault", "work", "baseline"})
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
    parser.addOption(QCommandLineOption(QStringLiteral("list")));
    parser.process(application);
    if (parser.isSet("list")) {
        // The operations, one a line, "usb" after those offered to USB readers only.
        for (const FaultOperation& listed : FaultOperations())
            Print(listed.Name + (listed.UsbOnly ? QStringLiteral(" usb") : QString()));
        return 0;
    }
    const FaultOperation* operation = FindFaultOperation(parser.value("op"));
    const QString line = parser.value("line");
    const QString fault = parser.value("fault");
    if (operation == nullptr || (line != "usb" && line != "serial") || !KnownFault(fault)
        || parser.value("work").isEmpty() || parser.value("baseline").isEmpty()) {
        std::fprintf(stderr, "usage: markbench_gui_faults --line usb|serial --op NAME --fault NAME --work DIR "
                             "--baseline FILE\n");
        return 2;
    }
    QDir().mkpath(parser.value("work"));
    CampaignRun run(*operation, line == "usb", fault, parser.value("work"));
    return run.Execute(parser.value("baseline"));
}
