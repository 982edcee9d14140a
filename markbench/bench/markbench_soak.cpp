// Soak of the workbench's live acquisition against the virtual reader on its
// USB route: TICKS acquisition ticks (36,000 are an hour at the 100 ms
// interval), offscreen, with resident memory and open descriptors measured
// after a warm-up and at the end. Prints "name: value" lines.
//   markbench_soak TICKS
#include "TestEnvironment.h"
#include "process_usage.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    const int ticks = argc > 1 ? QByteArray(argv[1]).toInt() : 36000;
    Omrsim reader;
    if (!reader.Start(Omrsim::Link::Usb)) {
        std::fprintf(stderr, "%s\n", qPrintable(reader.Error()));
        return 1;
    }
    RecordingWorkbench bench;
    if (!bench.Start() || !bench.Messages.isEmpty())
        return 1;
    bench.Find<QTabWidget>("RzPageControl1")->setCurrentIndex(1);
    bench.Find<QPushButton>("CJszButten")->click();
    Page1Acquisition* page = bench.Page<Page1Acquisition>();
    if (!page->SZTimer->isActive())
        return 1;
    // The ticks are driven here, back to back, instead of by the timer.
    page->SZTimer->stop();
    for (int tick = 0; tick < 200; ++tick)
        page->SZTimerTimer();
    bench.TakeCommands();  // the recording workbench keeps every command: not the program's memory
    QApplication::processEvents();
    const long rssBefore = soak::residentKb();
    const int fdBefore = soak::openDescriptors();

    for (int tick = 0; tick < ticks; ++tick) {
        page->SZTimerTimer();
        if (tick % 1000 == 0) {
            bench.TakeCommands();
            QApplication::processEvents();
        }
    }
    bench.TakeCommands();
    QApplication::processEvents();
    const long rssAfter = soak::residentKb();
    const int fdAfter = soak::openDescriptors();
    std::printf("soak_ticks: %d\nsoak_messages: %lld\n", ticks, static_cast<long long>(bench.Messages.size()));
    std::printf("soak_rss_before_kb: %ld\nsoak_rss_after_kb: %ld\n", rssBefore, rssAfter);
    std::printf("soak_fd_before: %d\nsoak_fd_after: %d\n", fdBefore, fdAfter);
    return bench.Messages.isEmpty() ? 0 : 1;
}
