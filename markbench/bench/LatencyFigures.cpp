// The operations of the latency figures, against the virtual reader, driven
// through the window offscreen. The click during each one is a page change
// (the page comes back at once, so that the rest of the operation is drawn
// as before); during live acquisition in the full-screen view it is the
// right click that pauses the view, and the link test is stopped by it.
#include "LatencyFigures.h"

#include "CurveChart.h"
#include "LatencyProbe.h"
#include "Page1Acquisition.h"
#include "Page3Curve.h"
#include "Page4CardTest.h"
#include "Page7Firmware.h"
#include "PageFigures.h"
#include "SampleGrid.h"
#include "TFrmSZ.h"
#include "TestEnvironment.h"
#include "transfer.h"

#include <QComboBox>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
constexpr int CardRunCards = 1000;
constexpr int FirmwareBytes = 65536;
constexpr int PacedRounds = 2;
constexpr int PacedBaud = 115200;
constexpr int LinkTestMs = 2000;
constexpr int AcquisitionMs = 3000;
constexpr double FixedWaitSeconds = (firmware::kProgrammingModeWaitMs + firmware::kStoreWaitMs) / 1000.0;

// One operation under measurement: the timer runs for its whole length, and
// the click counts only when it took effect while the operation ran.
struct Measurement {
    TimerLatency Timer;
    InputLatency Input;
    bool Running = false;
    bool EffectDuringOperation = false;

    void Effect()
    {
        if (Running)
            EffectDuringOperation = true;
        Input.TookEffect();
    }
    void Run(const std::function<void()>& operation)
    {
        Timer.Start();
        Running = true;
        operation();
        Running = false;
        Timer.Stop();
    }
    bool Report(const char* operation)
    {
        const double input = Input.LatencyMs();
        if (input < 0 || !EffectDuringOperation) {
            std::fprintf(stderr, "%s: the click %s\n", operation,
                         input < 0 ? "took no effect" : "took effect only after the operation");
            return false;
        }
        std::printf("gui_latency_%s_p99_ms: %.2f\n", operation, Timer.Percentile(0.99));
        std::printf("gui_latency_%s_max_ms: %.2f\n", operation, Timer.Max());
        std::printf("gui_input_latency_%s_ms: %.2f\n", operation, input);
        std::printf("gui_thread_busy_%s_max_ms: %.2f\n", operation, Timer.MaxThreadBusyMs());
        return true;
    }
};

QTabWidget* Pages(RecordingWorkbench& bench)
{
    return bench.Find<QTabWidget>("RzPageControl1");
}

// A click on the tab of page `away` after delayMs (or at once from a call);
// once the page has changed, the page `back` is shown again.
void PageChangeAfter(Measurement& measurement, RecordingWorkbench& bench, int delayMs, int away, int back)
{
    QTabWidget* pages = Pages(bench);
    QObject::connect(pages, &QTabWidget::currentChanged, pages, [&measurement, pages, away, back](int index) {
        if (index != away)
            return;
        measurement.Effect();
        QTimer::singleShot(0, pages, [pages, back] { pages->setCurrentIndex(back); });
    });
    measurement.Input.ClickAfter(delayMs, pages->tabBar(), pages->tabBar()->tabRect(away).center());
}

bool CardRun()
{
    Omrsim reader;
    QTemporaryDir folder;
    RecordingWorkbench bench;
    QByteArray deck;
    for (int card = 0; card < 10; ++card)
        deck += "card\nstring 20260101 ABCDABCDAB CDBADCBAAD " + QByteArray::number(card) + "\n";
    if (!StartReader(reader, folder, deck, bench))
        return false;
    auto* page = bench.Page<Page4CardTest>();
    page->MemoFormatFolders = {folder.path()};
    Pages(bench)->setCurrentIndex(4);
    Measurement measurement;
    QObject::connect(page->Edit5, &QLineEdit::textChanged, page, [&](const QString& text) {
        const int count = text.toInt();
        if (count == CardRunCards * 9 / 10)
            PageChangeAfter(measurement, bench, 0, 8, 4);
        if (count == CardRunCards)
            page->RzCheckBox14->setChecked(false);
    });
    measurement.Run([page] { page->RzButton9->click(); });
    if (page->Edit5->text().toInt() != CardRunCards || !bench.Messages.isEmpty()) {
        std::fprintf(stderr, "card run ended after %s cards: %s\n", qPrintable(page->Edit5->text()),
                     bench.MessageTexts().constData());
        return false;
    }
    return measurement.Report("card_run");
}

// The image file of the write; empty when it could not be written.
QString WriteImageFile(const QTemporaryDir& folder)
{
    const QString path = folder.filePath(QStringLiteral("image.bin"));
    QByteArray image(FirmwareBytes, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>(i * 131 + 7);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(image) == image.size() ? path : QString();
}

// A 64 KiB write through the page on the serial line paced at 115200 baud;
// the first round is measured for latency, and the best round over the best
// of omrcmd --write on the same line, both without the write's fixed waits,
// is gui_fw_write_paced_ratio. omrcmd goes first: the window's markdev holds
// the serial port for the rest of its process.
bool FirmwareWritePaced()
{
    Omrsim reader;
    QTemporaryDir folder;
    const QString path = WriteImageFile(folder);
    if (path.isEmpty() || !reader.Start(Omrsim::Link::Serial, {QStringLiteral("--baud"), QString::number(PacedBaud)})) {
        std::fprintf(stderr, "paced write: %s\n", qPrintable(reader.Error()));
        return false;
    }
    double toolSeconds = 1e9;
    for (int round = 0; round < PacedRounds; ++round) {
        QProcess omrcmd;
        QElapsedTimer clock;
        clock.start();
        omrcmd.start(QCoreApplication::applicationDirPath() + QStringLiteral("/omrcmd"), {QStringLiteral("--write"), path});
        if (!omrcmd.waitForFinished(120000) || omrcmd.exitCode() != 0) {
            std::fprintf(stderr, "paced omrcmd --write failed: %s\n", omrcmd.readAllStandardError().constData());
            return false;
        }
        toolSeconds = std::min(toolSeconds, clock.nsecsElapsed() / 1e9 - FixedWaitSeconds);
    }

    RecordingWorkbench bench;
    if (!bench.Start() || !bench.Messages.isEmpty()) {
        std::fprintf(stderr, "paced write: start-up failed: %s\n", bench.MessageTexts().constData());
        return false;
    }
    bench.Form->Session.Hooks.CommandSent = nullptr;
    auto* page = bench.Page<Page7Firmware>();
    // Offered for USB readers only; the write itself is the same on both lines.
    page->EnableTransfers(true);
    page->ChooseImageFile = [path] { return path; };
    Pages(bench)->setCurrentIndex(7);
    bench.Find<QPushButton>("RzBitBtn2")->click();
    auto* write = bench.Find<QPushButton>("RzButton12");
    double pageSeconds = 1e9;
    Measurement measurement;
    for (int round = 0; round < PacedRounds; ++round) {
        bench.Messages.clear();
        QElapsedTimer clock;
        clock.start();
        if (round == 0) {
            // Inside the chunks: after the 1 s wait for programming mode.
            PageChangeAfter(measurement, bench, 2500, 0, 7);
            measurement.Run([write] { write->click(); });
        } else {
            write->click();
        }
        pageSeconds = std::min(pageSeconds, clock.nsecsElapsed() / 1e9 - FixedWaitSeconds);
        if (bench.Messages.size() != 1 || bench.Messages[0].Text != QStringLiteral("寫入固件文件完成!")) {
            std::fprintf(stderr, "paced update through the page failed: %s\n", bench.MessageTexts().constData());
            return false;
        }
    }
    if (!measurement.Report("fw_write_paced"))
        return false;
    std::printf("gui_fw_write_paced_s: %.3f\n", pageSeconds);
    std::printf("omrcmd_fw_write_paced_s: %.3f\n", toolSeconds);
    std::printf("gui_fw_write_paced_ratio: %.3f\n", pageSeconds / toolSeconds);
    return true;
}

bool LinkTest()
{
    Omrsim reader;
    QTemporaryDir folder;
    RecordingWorkbench bench;
    if (!StartReader(reader, folder, {}, bench))
        return false;
    Pages(bench)->setCurrentIndex(5);
    auto* button = bench.Find<QPushButton>("RzButton36");
    Measurement measurement;
    // The page change stops the test; the page stays where it went.
    QObject::connect(Pages(bench), &QTabWidget::currentChanged, [&measurement] { measurement.Effect(); });
    measurement.Input.ClickAfter(LinkTestMs, Pages(bench)->tabBar(), Pages(bench)->tabBar()->tabRect(0).center());
    measurement.Run([button] { button->click(); });
    if (bench.Find<QLineEdit>("Edit18")->text().toInt() == 0 || bench.Find<QLineEdit>("Edit20")->text() != "0") {
        std::fprintf(stderr, "link test: %s probes, %s failed\n", qPrintable(bench.Find<QLineEdit>("Edit18")->text()),
                     qPrintable(bench.Find<QLineEdit>("Edit20")->text()));
        return false;
    }
    return measurement.Report("link_test");
}

bool CurveRead()
{
    Omrsim reader;
    QTemporaryDir folder;
    RecordingWorkbench bench;
    if (!StartReader(reader, folder, CurveDeck(), bench))
        return false;
    Pages(bench)->setCurrentIndex(3);
    auto* page = bench.Page<Page3Curve>();
    Measurement measurement;
    measurement.Run([&] {
        // A new card and its channel S, then every other channel in turn.
        page->RzButton8->click();
        for (int item = 1; item < page->RzComboBox3->count(); ++item) {
            if (item == page->RzComboBox3->count() * 3 / 4)
                PageChangeAfter(measurement, bench, 0, 8, 3);
            page->RzComboBox3->setCurrentIndex(item);
            page->RzButton18->click();
        }
        QCoreApplication::processEvents();
    });
    const int shown = page->Chart1->SeriesCount();
    if (shown < 48 || page->Chart1->Points(shown - 1).size() != 8192 || !bench.Messages.isEmpty()) {
        std::fprintf(stderr, "curve read: %d series: %s\n", page->Chart1->SeriesCount(), bench.MessageTexts().constData());
        return false;
    }
    return measurement.Report("curve_read");
}

bool GrayRead()
{
    Omrsim reader;
    QTemporaryDir folder;
    RecordingWorkbench bench;
    if (!StartReader(reader, folder, "card\nlines 60\n", bench))
        return false;
    Pages(bench)->setCurrentIndex(2);
    auto* read = bench.Find<QPushButton>("RzButton13");
    Measurement measurement;
    // The click comes after a few of the 60 lines: the first ones take ~1 ms each.
    PageChangeAfter(measurement, bench, 15, 8, 2);
    measurement.Run([read] {
        read->click();
        QCoreApplication::processEvents();
    });
    if (!bench.Messages.isEmpty()) {
        std::fprintf(stderr, "gray read: %s\n", bench.MessageTexts().constData());
        return false;
    }
    return measurement.Report("gray_read");
}

bool AcquisitionFullScreen()
{
    Omrsim reader;
    QTemporaryDir folder;
    RecordingWorkbench bench;
    if (!StartReader(reader, folder, {}, bench))
        return false;
    Pages(bench)->setCurrentIndex(1);
    bench.Find<QPushButton>("CJszButten")->click();
    auto* acquisition = bench.Page<Page1Acquisition>();
    emit acquisition->findChild<SampleGrid*>(QStringLiteral("SZGrid"))->GridDoubleClicked();
    auto* fullScreen = bench.Form->findChild<TFrmSZ*>(QStringLiteral("FrmSZ"));
    if (fullScreen == nullptr || !fullScreen->Timer1->isActive()) {
        std::fprintf(stderr, "acquisition: the full-screen view did not start\n");
        return false;
    }
    Measurement measurement;
    // The right click pauses the view; it resumes at once.
    QObject::connect(fullScreen->SZGrid, &SampleGrid::GridRightPressed, fullScreen, [&measurement, fullScreen] {
        measurement.Effect();
        QTimer::singleShot(0, fullScreen, [fullScreen] { fullScreen->Timer1->start(); });
    });
    QWidget* view = fullScreen->SZGrid->viewport();
    measurement.Input.ClickAfter(AcquisitionMs / 2, view, view->rect().center(), Qt::RightButton);
    measurement.Run([] {
        QEventLoop wait;
        QTimer::singleShot(AcquisitionMs, &wait, &QEventLoop::quit);
        wait.exec();
    });
    fullScreen->accept();
    if (!bench.Messages.isEmpty()) {
        std::fprintf(stderr, "acquisition: %s\n", bench.MessageTexts().constData());
        return false;
    }
    return measurement.Report("acquisition_full_screen");
}

// A command to a reader that answered start-up and then fell silent: the
// calibration read waits the library's full second.
bool SilentWait()
{
    Omrsim reader;
    QTemporaryDir folder;
    RecordingWorkbench bench;
    if (!StartReader(reader, folder, {}, bench, Omrsim::Link::Serial, {QStringLiteral("--silent-after"), QStringLiteral("7")}))
        return false;
    auto* read = bench.Find<QPushButton>("RzButton1");
    Measurement measurement;
    PageChangeAfter(measurement, bench, 300, 8, 0);
    measurement.Run([read] { read->click(); });
    if (bench.Messages.size() != 1) {
        std::fprintf(stderr, "silent wait: %s\n", bench.MessageTexts().constData());
        return false;
    }
    const double input = measurement.Input.LatencyMs();
    if (input < 0 || !measurement.EffectDuringOperation) {
        std::fprintf(stderr, "silent wait: the click did not take effect during the wait\n");
        return false;
    }
    std::printf("gui_input_latency_silent_wait_ms: %.2f\n", input);
    return true;
}
}  // namespace

int MeasureLatency(const QString& operation)
{
    const std::function<bool()> operations[] = {CardRun, FirmwareWritePaced, LinkTest, CurveRead,
                                                 GrayRead, AcquisitionFullScreen, SilentWait};
    const qsizetype index = LatencyOperations.indexOf(operation);
    const bool measured = index >= 0 && operations[index]();
    std::fflush(stdout);
    return measured ? 0 : 1;
}
