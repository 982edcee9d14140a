// Figures of the workbench against the virtual reader on its USB route,
// printed as
// "name: value" lines:
//   startup_identity_ms  window shown to identity read (median of runs,
//                        each in a fresh process: markdev binds once)
//   acq_tick_ms          one acquisition tick: command, read-back, row
//                        move and repaint (mean over many ticks)
//   link_test_ratio      the link-test page's probes per second divided by a
//                        plain loop of "R m/" through markdev, same process
//   gui_fw_write_ratio   a 64 KiB update through the firmware page divided by
//                        omrcmd --write of the same image, each without the
//                        fixed waits of the write (1 s and 3 s)
//   gui_fw_write_overhead_ms  the page's time minus that of the same
//                        update straight through markdev in this process
//                        (the page's own share; omrcmd's time also holds
//                        its start and connection), in ms
// and those of the gray-level, curve and card-reading pages (PageFigures.cpp)
// and the window's answer times during long operations (LatencyFigures.cpp),
// with the worst of them over all operations:
//   gui_latency_max_ms        the latest a 5 ms timer fired
//   gui_input_latency_max_ms  the longest a click waited for its effect
#include "LatencyFigures.h"
#include "Page7Firmware.h"
#include "PageFigures.h"
#include "TestEnvironment.h"
#include "transfer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLibrary>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {
constexpr int StartupRuns = 5;
constexpr int Ticks = 300;
constexpr int LinkTestMs = 3000;
constexpr int FirmwareBytes = 65536;
constexpr int FirmwareRounds = 3;
constexpr double FixedWaitSeconds = (firmware::kProgrammingModeWaitMs + firmware::kStoreWaitMs) / 1000.0;

// One start-up in this process; prints its time in milliseconds.
int MeasureStartup()
{
    Omrsim reader;
    if (!reader.Start(Omrsim::Link::Usb)) {
        std::fprintf(stderr, "%s\n", qPrintable(reader.Error()));
        return 1;
    }
    RecordingWorkbench bench;
    QElapsedTimer clock;
    clock.start();
    if (!bench.Start() || !bench.Messages.isEmpty())
        return 1;
    std::printf("%.3f\n", clock.nsecsElapsed() / 1e6);
    return 0;
}

// The virtual reader on its USB route and a started window over it.
struct OnUsb {
    Omrsim Reader;
    RecordingWorkbench Bench;
    bool Start()
    {
        if (!Reader.Start(Omrsim::Link::Usb)) {
            std::fprintf(stderr, "%s\n", qPrintable(Reader.Error()));
            return false;
        }
        return Bench.Start() && Bench.Messages.isEmpty();
    }
};

double MeasureTicks()
{
    OnUsb run;
    if (!run.Start())
        return -1;
    RecordingWorkbench& bench = run.Bench;
    bench.Find<QTabWidget>("RzPageControl1")->setCurrentIndex(1);
    bench.Find<QPushButton>("CJszButten")->click();
    if (!bench.Page<Page1Acquisition>()->SZTimer->isActive())
        return -1;
    bench.Page<Page1Acquisition>()->SZTimer->stop();
    bench.Page<Page1Acquisition>()->SZTimerTimer();  // warm-up
    QElapsedTimer clock;
    clock.start();
    for (int tick = 0; tick < Ticks; ++tick)
        bench.Page<Page1Acquisition>()->SZTimerTimer();
    return clock.nsecsElapsed() / 1e6 / Ticks;
}

// The link-test page's probes per second over simulated USB, divided by a
// plain loop of "R m/" through the library in the same process.
double MeasureLinkTestRatio()
{
    OnUsb run;
    if (!run.Start())
        return -1;
    RecordingWorkbench& bench = run.Bench;
    bench.Form->Session.Hooks.CommandSent = nullptr;  // not part of the page's own cost
    bench.Find<QTabWidget>("RzPageControl1")->setCurrentIndex(5);
    auto* button = bench.Find<QPushButton>("RzButton36");
    QElapsedTimer clock;
    QTimer::singleShot(LinkTestMs, button, [button] { button->click(); });
    clock.start();
    button->click();  // returns when the timer's click has stopped the loop
    const double pageRate = bench.Find<QLineEdit>("Edit18")->text().toDouble() / (clock.nsecsElapsed() / 1e9);
    if (bench.Find<QLineEdit>("Edit20")->text() != QStringLiteral("0"))
        return -1;

    QLibrary library(MarkdevPath());
    auto send = reinterpret_cast<void (*)(const char*)>(library.resolve("OmrS"));
    auto fetch = reinterpret_cast<void (*)(char*)>(library.resolve("OmrG"));
    if (!send || !fetch)
        return -1;
    std::array<char, 1024> reply{};
    qint64 probes = 0;
    clock.restart();
    while (clock.elapsed() < LinkTestMs) {
        send("R m/");
        fetch(reply.data());
        if (std::strcmp(reply.data(), "U") != 0)
            return -1;
        ++probes;
    }
    const double plainRate = probes / (clock.nsecsElapsed() / 1e9);
    std::printf("link_test_page_per_s: %.0f\n", pageRate);
    std::printf("link_test_plain_per_s: %.0f\n", plainRate);
    return pageRate / plainRate;
}

// The firmware transfer straight through markdev, without a window.
class PlainPort : public firmware::ReaderPort {
public:
    PlainPort(void (*send)(const char*), void (*fetch)(char*)) : Send(send), Fetch(fetch) {}
    std::string Command(std::string_view text) override
    {
        const std::string command(text);
        Send(command.c_str());
        Fetch(Reply.data());
        return std::string(Reply.data(), strnlen(Reply.data(), Reply.size()));
    }
    firmware::Bytes ReadBack(std::string_view text, std::size_t length) override
    {
        Command(text);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(Reply.data());
        return firmware::Bytes(bytes, bytes + std::min(length, Reply.size()));
    }
    void Wait(int milliseconds) override { QThread::msleep(static_cast<unsigned long>(milliseconds)); }
    void Progress(int) override {}

private:
    void (*Send)(const char*);
    void (*Fetch)(char*);
    std::array<char, 1024> Reply{};
};

// The best of a few updates of image straight through markdev (the online
// check first, as the page makes it), without the fixed waits; -1 when one
// failed.
double PlainWriteSeconds(const QByteArray& image)
{
    QLibrary library(MarkdevPath());
    auto send = reinterpret_cast<void (*)(const char*)>(library.resolve("OmrS"));
    auto fetch = reinterpret_cast<void (*)(char*)>(library.resolve("OmrG"));
    if (!send || !fetch)
        return -1;
    PlainPort port(send, fetch);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.constData());
    double best = 1e9;
    for (int round = 0; round < FirmwareRounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        port.Command("R m/");
        if (firmware::WriteImage(port, {bytes, static_cast<std::size_t>(image.size())}).Result
            != firmware::WriteResult::Outcome::Written)
            return -1;
        best = std::min(best, clock.nsecsElapsed() / 1e9 - FixedWaitSeconds);
    }
    return best;
}

// A 64 KiB update through the firmware page, divided by omrcmd --write of
// the same image; both without the write's fixed waits.
double MeasureFirmwareWriteRatio()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("image.bin"));
    QByteArray image(FirmwareBytes, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>(i * 131 + 7);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size())
        return -1;
    file.close();

    OnUsb run;
    if (!run.Start())
        return -1;
    RecordingWorkbench& bench = run.Bench;
    bench.Form->Session.Hooks.CommandSent = nullptr;
    bench.Find<QTabWidget>("RzPageControl1")->setCurrentIndex(7);
    bench.Page<Page7Firmware>()->ChooseImageFile = [path] { return path; };
    bench.Find<QPushButton>("RzBitBtn2")->click();
    // The best of a few rounds each: the machine is shared. The page's rounds
    // come first: omrcmd's connection to the virtual reader replaces the
    // window's.
    double pageSeconds = 1e9;
    for (int round = 0; round < FirmwareRounds; ++round) {
        bench.Messages.clear();
        QElapsedTimer clock;
        clock.start();
        bench.Find<QPushButton>("RzButton12")->click();
        pageSeconds = std::min(pageSeconds, clock.nsecsElapsed() / 1e9 - FixedWaitSeconds);
        if (bench.Messages.size() != 1 || bench.Messages[0].Text != QStringLiteral("寫入固件文件完成!")) {
            std::fprintf(stderr, "update through the page failed: %s\n", bench.MessageTexts().constData());
            return -1;
        }
    }
    const double plainSeconds = PlainWriteSeconds(image);
    if (plainSeconds < 0) {
        std::fprintf(stderr, "update straight through markdev failed\n");
        return -1;
    }
    double toolSeconds = 1e9;
    for (int round = 0; round < FirmwareRounds; ++round) {
        // The program beside this one, reaching the same reader.
        QProcess omrcmd;
        QElapsedTimer clock;
        clock.start();
        omrcmd.start(QCoreApplication::applicationDirPath() + QStringLiteral("/omrcmd"),
                     {QStringLiteral("--write"), path});
        if (!omrcmd.waitForFinished(60000) || omrcmd.exitCode() != 0) {
            std::fprintf(stderr, "omrcmd --write failed: %s\n", omrcmd.readAllStandardError().constData());
            return -1;
        }
        toolSeconds = std::min(toolSeconds, clock.nsecsElapsed() / 1e9 - FixedWaitSeconds);
    }
    std::printf("gui_fw_write_s: %.3f\n", pageSeconds);
    std::printf("omrcmd_fw_write_s: %.3f\n", toolSeconds);
    std::printf("markdev_fw_write_s: %.3f\n", plainSeconds);
    std::printf("gui_fw_write_overhead_ms: %.1f\n", (pageSeconds - plainSeconds) * 1000);
    return pageSeconds / toolSeconds;
}
// Runs each latency operation in a child process, prints its figures and
// then the worst over all of them; false when one failed.
bool MeasureLatencies()
{
    double worstTimer = 0;
    double worstInput = 0;
    for (const QString& operation : LatencyOperations) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--latency"), operation});
        if (!child.waitForFinished(300000) || child.exitCode() != 0) {
            std::fprintf(stderr, "latency of %s failed\n", qPrintable(operation));
            return false;
        }
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            if (line.isEmpty())
                continue;
            std::printf("%s\n", line.constData());
            const QList<QByteArray> parts = line.split(':');
            const double value = parts.value(1).trimmed().toDouble();
            if (parts[0].startsWith("gui_latency_") && parts[0].endsWith("_max_ms"))
                worstTimer = std::max(worstTimer, value);
            else if (parts[0].startsWith("gui_input_latency_"))
                worstInput = std::max(worstInput, value);
        }
        std::fflush(stdout);
    }
    std::printf("gui_latency_max_ms: %.2f\n", worstTimer);
    std::printf("gui_input_latency_max_ms: %.2f\n", worstInput);
    return true;
}
}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    if (!OmrsimAvailable()) {
        std::fprintf(stderr, "omrsim is not built: %s\n", qPrintable(OmrsimPath()));
        return 1;
    }
    if (application.arguments().contains(QStringLiteral("--one-startup")))
        return MeasureStartup();
    if (const qsizetype at = application.arguments().indexOf(QStringLiteral("--page-figure")); at > 0)
        return MeasurePageFigure(application.arguments().value(at + 1));
    if (const qsizetype at = application.arguments().indexOf(QStringLiteral("--latency")); at > 0)
        return MeasureLatency(application.arguments().value(at + 1));
    // Only the latency figures (one operation, or all of them).
    if (application.arguments().contains(QStringLiteral("--latencies")))
        return MeasureLatencies() ? 0 : 1;

    std::vector<double> startups;
    for (int run = 0; run < StartupRuns; ++run) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--one-startup")});
        if (!child.waitForFinished(30000) || child.exitCode() != 0) {
            std::fprintf(stderr, "start-up run failed: %s\n", child.readAllStandardError().constData());
            return 1;
        }
        startups.push_back(child.readAllStandardOutput().trimmed().toDouble());
    }
    std::sort(startups.begin(), startups.end());
    const double tick = MeasureTicks();
    if (tick < 0)
        return 1;
    std::printf("startup_identity_ms: %.2f\n", startups[startups.size() / 2]);
    std::printf("acq_tick_ms: %.3f\n", tick);
    const double linkRatio = MeasureLinkTestRatio();
    if (linkRatio < 0)
        return 1;
    std::printf("link_test_ratio: %.3f\n", linkRatio);
    const double writeRatio = MeasureFirmwareWriteRatio();
    if (writeRatio < 0)
        return 1;
    std::printf("gui_fw_write_ratio: %.3f\n", writeRatio);
    std::fflush(stdout);

    for (const QString& figure : PageFigures) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--page-figure"), figure});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            std::fprintf(stderr, "page figure %s failed\n", qPrintable(figure));
            return 1;
        }
    }
    return MeasureLatencies() ? 0 : 1;
}
