// Figures of the workbench against the virtual reader on its USB route,
// printed as
// "name: value" lines:
//   startup_identity_ms  window shown to identity read (median of runs,
//                        each in a fresh process: markdev binds once)
//   acq_tick_ms          one acquisition tick: command, read-back, row
//                        move and repaint (mean over many ticks)
#include "TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr int StartupRuns = 5;
constexpr int Ticks = 300;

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

double MeasureTicks()
{
    Omrsim reader;
    if (!reader.Start(Omrsim::Link::Usb)) {
        std::fprintf(stderr, "%s\n", qPrintable(reader.Error()));
        return -1;
    }
    RecordingWorkbench bench;
    if (!bench.Start() || !bench.Messages.isEmpty())
        return -1;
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
    return 0;
}
