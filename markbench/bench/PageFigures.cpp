// Figures of pages 2 to 4 against the virtual reader (zero-delay, simulated
// USB), printed as "name: value" lines:
//   card_run_cards_per_s    cards a second over a continuous run of
//                           CardRunCards cards with string fetch
//   card_memo_growth_ratio  time per card of that run's last 1000 cards over
//                           that of its first 1000
//   gray_view_60_lines_ms   the gray levels of a 60-line card shown until the
//                           grid has repainted (median of runs)
//   curve_view_48x8192_ms   48 channels of 8192 samples shown one after
//                           another, each until the chart has repainted
//   curve_repaint_48_ms     one repaint of the chart with those 48 curves
//   curve_fullscreen_ms     the full-screen copy of them, opened until its
//                           first paint
#include "PageFigures.h"

#include "CurveChart.h"
#include "GrayGrid.h"
#include "Page2Gray.h"
#include "Page3Curve.h"
#include "Page4CardTest.h"
#include "TestEnvironment.h"
#include "TfrmQX.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr int CardRunCards = 100000;
constexpr int GrowthWindow = 1000;
constexpr int GrayRuns = 9;

// Lets the event loop run until the widget has painted, as it does after a
// click; false when no paint came within the time limit.
bool WaitForPaint(QWidget& widget)
{
    struct PaintWatch : QObject {
        bool Painted = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                Painted = true;
            return false;
        }
    } watch;
    widget.installEventFilter(&watch);
    QDeadlineTimer deadline(5000);
    while (!watch.Painted && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    widget.removeEventFilter(&watch);
    return watch.Painted;
}

}  // namespace

bool StartReader(Omrsim& reader, QTemporaryDir& folder, const QByteArray& deck, RecordingWorkbench& bench,
                 Omrsim::Link link, const QStringList& readerArguments)
{
    const QStringList deckArguments = deck.isEmpty() ? QStringList() : DeckArguments(folder, deck);
    if ((!deck.isEmpty() && deckArguments.isEmpty()) || !reader.Start(link, deckArguments + readerArguments)) {
        std::fprintf(stderr, "%s\n", qPrintable(reader.Error()));
        return false;
    }
    if (!bench.Start() || !bench.Messages.isEmpty()) {
        std::fprintf(stderr, "start-up failed: %s\n", bench.MessageTexts().constData());
        return false;
    }
    // Recording every command of a long run would measure the recorder.
    bench.Form->Session.Hooks.CommandSent = nullptr;
    return true;
}

namespace {

bool MeasureCardRun()
{
    Omrsim reader;
    QTemporaryDir folder;
    RecordingWorkbench bench;
    QByteArray deck;
    for (int card = 0; card < 10; ++card)
        deck += "card\nstring 20260101 ABCDABCDAB CDBADCBAAD " + QByteArray::number(card) + "\n";
    if (!StartReader(reader, folder, deck, bench))
        return false;
    auto* page = bench.Form->findChild<Page4CardTest*>();
    page->MemoFormatFolders = {folder.path()};
    bench.Find<QTabWidget>("RzPageControl1")->setCurrentIndex(4);

    // The time at every count from 1 on; the run is stopped from outside once
    // it has read enough, as an operator would untick "連續讀卡".
    std::vector<qint64> at(CardRunCards + 1, 0);
    QElapsedTimer clock;
    QObject::connect(page->Edit5, &QLineEdit::textChanged, page, [&](const QString& text) {
        const int count = text.toInt();
        if (count >= 1 && count <= CardRunCards)
            at[static_cast<std::size_t>(count)] = clock.nsecsElapsed();
        if (count == CardRunCards)
            page->RzCheckBox14->setChecked(false);
    });
    clock.start();
    page->RzButton9->click();
    if (page->Edit5->text().toInt() != CardRunCards || !bench.Messages.isEmpty()) {
        std::fprintf(stderr, "card run ended after %s cards: %s\n", qPrintable(page->Edit5->text()),
                     bench.MessageTexts().constData());
        return false;
    }
    const double all = (at[CardRunCards] - at[1]) / 1e9;
    const double first = static_cast<double>(at[GrowthWindow + 1] - at[1]);
    const double last = static_cast<double>(at[CardRunCards] - at[CardRunCards - GrowthWindow]);
    std::printf("card_run_cards_per_s: %.0f\n", (CardRunCards - 1) / all);
    std::printf("card_memo_growth_ratio: %.2f\n", last / first);
    return true;
}

bool MeasureGrayView()
{
    Omrsim reader;
    QTemporaryDir folder;
    RecordingWorkbench bench;
    if (!StartReader(reader, folder, "card\nlines 60\n", bench))
        return false;
    bench.Find<QTabWidget>("RzPageControl1")->setCurrentIndex(2);
    auto* page = bench.Form->findChild<Page2Gray*>();
    page->ReadCardGray();
    if (page->HDGrid->Model().ColumnCount() != 61) {
        std::fprintf(stderr, "gray: %d columns after a 60-line card: %s\n", page->HDGrid->Model().ColumnCount(),
                     bench.MessageTexts().constData());
        return false;
    }
    std::vector<double> runs;
    for (int run = 0; run < GrayRuns; ++run) {
        QElapsedTimer clock;
        clock.start();
        // The grid paints what is in view while the lines come in; a last
        // full repaint after the pending events stands for the one the
        // window would still make.
        page->ShowGray();
        QCoreApplication::processEvents();
        page->HDGrid->viewport()->repaint();
        runs.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(runs.begin(), runs.end());
    std::printf("gray_view_60_lines_ms: %.1f\n", runs[runs.size() / 2]);
    return true;
}

bool MeasureCurves()
{
    Omrsim reader;
    QTemporaryDir folder;
    RecordingWorkbench bench;
    if (!StartReader(reader, folder, CurveDeck(), bench))
        return false;
    bench.Find<QTabWidget>("RzPageControl1")->setCurrentIndex(3);
    auto* page = bench.Form->findChild<Page3Curve*>();
    page->ReadCardCurve();  // channel S: the card is read
    page->RzButton22->click();
    QElapsedTimer clock;
    clock.start();
    for (int item = 0; item < page->RzComboBox3->count(); ++item) {
        page->RzComboBox3->setCurrentIndex(item);
        page->ShowChannel();
        if (!WaitForPaint(*page->Chart1->viewport()))
            return false;
    }
    const double shown = clock.nsecsElapsed() / 1e6;
    if (page->Chart1->SeriesCount() != 50 || page->Chart1->Points(49).size() != 8192) {
        std::fprintf(stderr, "curves: %d series\n", page->Chart1->SeriesCount());
        return false;
    }
    constexpr int Repaints = 20;
    clock.restart();
    for (int repaint = 0; repaint < Repaints; ++repaint)
        page->Chart1->viewport()->repaint();
    const double repaint = clock.nsecsElapsed() / 1e6 / Repaints;
    clock.restart();
    {
        TfrmQX fullScreen(*page->Chart1, bench.Form.get());
        fullScreen.show();
        if (!WaitForPaint(*fullScreen.Chart1->viewport()))
            return false;
        std::printf("curve_fullscreen_ms: %.1f\n", clock.nsecsElapsed() / 1e6);
    }
    std::printf("curve_view_48x8192_ms: %.1f\n", shown);
    std::printf("curve_repaint_48_ms: %.1f\n", repaint);
    return true;
}
}  // namespace

int MeasurePageFigure(const QString& figure)
{
    bool measured = false;
    if (figure == QLatin1String("gray"))
        measured = MeasureGrayView();
    else if (figure == QLatin1String("curves"))
        measured = MeasureCurves();
    else if (figure == QLatin1String("card-run"))
        measured = MeasureCardRun();
    std::fflush(stdout);
    return measured ? 0 : 1;
}

QByteArray CurveDeck()
{
    QByteArray deck = "card\nlines 60\n";
    for (int channel = 1; channel <= 48; ++channel)
        deck += "curve " + QByteArray::number(channel) + " sine 8192 128 90 " + QByteArray::number(300 + 7 * channel) + "\n";
    return deck;
}
