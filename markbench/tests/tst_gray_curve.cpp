// The gray-level and curve pages against the virtual reader: the grid's row
// order and line counts, the colours of a 60-line card as painted on the page
// and full screen, card-read errors, the reversed curve without its zero
// samples, series kept across shows and clears, and the full-screen copy.
// Each function runs in a process of its own (see CMakeLists.txt).
#include "CurveChart.h"
#include "GrayGrid.h"
#include "Page2Gray.h"
#include "Page3Curve.h"
#include "TestEnvironment.h"
#include "TfrmHD.h"
#include "TfrmQX.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineSeries>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Gray levels of line 1: channel c has the level c (01 to 46).
QByteArray CountingLine()
{
    QByteArray line = "gray 1";
    // QByteArray::number in base 16 writes lower case without padding, so channel 46 is sent as
    // "2e" while the grid shows "2E".
    for (int channel = 1; channel <= 46; ++channel)
        line += " " + QByteArray::number(channel, 16);
    return line + "\n";
}


// Returns the first visible top-level widget of the given window class, or nullptr. The
// full-screen windows opened by double-clicks are found this way.
template <typename Window>
Window* OpenedWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<Window*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}
}  // namespace

// Qt Test runs each private slot as a test function, and each _data slot gives the rows of its
// partner.
class GrayCurveTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void grayRowOrder();
    void grayLineCounts_data();
    void grayLineCounts();
    void grayColoursOfSixtyLines();
    void grayReadErrors_data();
    void grayReadErrors();
    void reversedCurveWithoutZeros();
    void seriesAfterTwoShowsAndClear();
    void curveFullScreen();

private:
    void StartWith(const QByteArray& deck, const QStringList& arguments = {});

    QTemporaryDir Folder;
    std::unique_ptr<Omrsim> Reader;
    std::unique_ptr<RecordingWorkbench> Bench;
    // These point into the window that Bench owns. StartWith sets them, and they stay valid only
    // while Bench lives.
    GrayGrid* Grid = nullptr;
    CurveChart* Chart = nullptr;
};

void GrayCurveTest::init()
{
    if (!OmrsimAvailable())
        QSKIP("omrsim is not built");
    // Folder is passed to StartDeckBench, so an unusable temporary folder fails every function.
    QVERIFY(Folder.isValid());
}

void GrayCurveTest::cleanup()
{
    Bench.reset();
    Reader.reset();
}

void GrayCurveTest::StartWith(const QByteArray& deck, const QStringList& arguments)
{
    StartDeckBench(Folder, deck, arguments, Reader, Bench);
    // StartDeckBench reports failures through Qt Test, so the helper returns early instead of
    // looking up widgets.
    if (QTest::currentTestFailed())
        return;
    Grid = Bench->Find<GrayGrid>("HDGrid");
    Chart = Bench->Find<CurveChart>("Chart1");
    QVERIFY(Grid && Chart);
    // Takes the start-up commands, so comparisons begin with the test's own traffic.
    Bench->TakeCommands();
}

void GrayCurveTest::grayRowOrder()
{
    StartWith("card\nlines 3\n" + CountingLine() + "gray 2 F0\n");
    Bench->Find<QTabWidget>("RzPageControl1")->setCurrentIndex(2);
    // Before any read the grid shows 34 columns.
    QCOMPARE(Grid->Model().ColumnCount(), 34);
    QTest::mouseClick(Bench->Find<QPushButton>("RzButton13"), Qt::LeftButton);
    QVERIFY2(Bench->Messages.isEmpty(), Bench->MessageTexts().constData());
    QCOMPARE(Bench->TakeCommands(), (QList<QByteArray>{"R m/", "R h/", "R A/", "R m/", "R A/", "H 001/",
                                                        ShortReadBack(150), "H 002/", ShortReadBack(150), "H 003/",
                                                        ShortReadBack(150)}));
    const GrayGridModel& cells = Grid->Model();
    // Cell takes the column first. Column 0 holds the channel numbers and columns 1 to 3 the
    // lines. Row r holds channel 47 - r, so row 31 is channel 16, shown as "10".
    QCOMPARE(cells.ColumnCount(), 4);
    QCOMPARE(cells.Cell(1, 0), QStringLiteral("1"));
    QCOMPARE(cells.Cell(3, 0), QStringLiteral("3"));
    QCOMPARE(cells.Cell(0, 1), QStringLiteral("46"));   // channel 46 at the top
    QCOMPARE(cells.Cell(0, 46), QStringLiteral("1"));
    QCOMPARE(cells.Cell(1, 46), QStringLiteral("1"));   // channel 1, level 1
    QCOMPARE(cells.Cell(1, 1), QStringLiteral("2E"));   // channel 46, level 0x2E
    QCOMPARE(cells.Cell(1, 31), QStringLiteral("10"));  // channel 16
    QCOMPARE(cells.Cell(2, 46), QStringLiteral("F0"));
    // Levels the deck leaves unset show as "0".
    QCOMPARE(cells.Cell(2, 1), QStringLiteral("0"));
    QCOMPARE(Grid->currentIndex(), Grid->model()->index(45, 0));
    QVERIFY(Bench->Find<QPushButton>("RzButton13")->isEnabled());
    QVERIFY(Bench->Find<QPushButton>("RzButton10")->isEnabled());

    // Shown again without a new card: the same levels.
    QTest::mouseClick(Bench->Find<QPushButton>("RzButton10"), Qt::LeftButton);
    // Only the first three commands are compared, and no "R h/" precedes the reads this time.
    QCOMPARE(Bench->TakeCommands().mid(0, 3), (QList<QByteArray>{"R m/", "R A/", "H 001/"}));
    QCOMPARE(cells.Cell(1, 1), QStringLiteral("2E"));
}

void GrayCurveTest::grayLineCounts_data()
{
    QTest::addColumn<int>("lines");
    // 33 lines give 34 columns, the same count as before any read. 0 lines leave only the channel
    // column.
    QTest::newRow("5") << 5;
    QTest::newRow("33") << 33;
    QTest::newRow("120") << 120;
    QTest::newRow("0") << 0;
}

void GrayCurveTest::grayLineCounts()
{
    QFETCH(int, lines);
    StartWith("card\nlines " + QByteArray::number(lines) + "\n");
    Bench->Find<QTabWidget>("RzPageControl1")->setCurrentIndex(2);
    QTest::mouseClick(Bench->Find<QPushButton>("RzButton13"), Qt::LeftButton);
    QVERIFY2(Bench->Messages.isEmpty(), Bench->MessageTexts().constData());
    QCOMPARE(Grid->Model().ColumnCount(), lines + 1);
    QCOMPARE(Grid->Model().Cell(0, 46), QStringLiteral("1"));  // the channel column is there
    if (lines > 0) {
        QCOMPARE(Grid->Model().Cell(lines, 0), QString::number(lines));
        // The last line's column holds a value in row 23 even though the deck sets no levels.
        QVERIFY(!Grid->Model().Cell(lines, 23).isEmpty());
        // One ShortReadBack(150) per line, so 120 lines record 120 of them.
        QCOMPARE(Bench->Commands.count(ShortReadBack(150)), lines);
    } else {
        // With no line columns, nothing is selected.
        QVERIFY(!Grid->currentIndex().isValid());
    }
}

void GrayCurveTest::grayColoursOfSixtyLines()
{
    StartWith("card\nlines 60\ngray 41 06\ngray 42 0D\ngray 43 0A\n");
    Bench->Find<QTabWidget>("RzPageControl1")->setCurrentIndex(2);
    QTest::mouseClick(Bench->Find<QPushButton>("RzButton13"), Qt::LeftButton);
    QCOMPARE(Grid->Model().ColumnCount(), 61);
    // Channel 1 is row 46.
    QCOMPARE(PaintedCellColour(*Grid, 41, 46), QColor(0, 255, 255));
    QCOMPARE(PaintedCellColour(*Grid, 42, 46), QColor(255, 0, 0));
    QCOMPARE(PaintedCellColour(*Grid, 43, 46), QColor(166, 202, 240));
    QCOMPARE(PaintedCellColour(*Grid, 12, 46), QColor(166, 202, 240));
    QCOMPARE(PaintedCellColour(*Grid, 12, 0), QColor(166, 202, 240));
    QCOMPARE(PaintedCellColour(*Grid, 40, 0), QColor(255, 0, 0));

    // A double-click in the grid opens the modal, frameless, maximized copy. Colours are checked
    // only after that window is exposed.
    QTest::mouseDClick(Grid->viewport(), Qt::LeftButton, {}, QPoint(30, 30));
    auto* fullScreen = OpenedWindow<TfrmHD>();
    QVERIFY(fullScreen);
    QVERIFY(fullScreen->isModal());
    QVERIFY(fullScreen->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(fullScreen->windowState() & Qt::WindowMaximized);
    QVERIFY(QTest::qWaitForWindowExposed(fullScreen));
    GrayGrid& copy = *fullScreen->HDGrid;
    QCOMPARE(copy.Model().ColumnCount(), 61);
    QCOMPARE(copy.Model().Cell(43, 46), QStringLiteral("A"));
    QCOMPARE(PaintedCellColour(copy, 43, 46), QColor(255, 0, 0));  // 10 is red full screen
    QCOMPARE(PaintedCellColour(copy, 41, 46), QColor(0, 255, 255));
    // QPointer turns null when the window is deleted, so QTRY_VERIFY waits until the second
    // double-click has destroyed it, not merely hidden it.
    QPointer<TfrmHD> closing(fullScreen);
    QTest::mouseDClick(copy.viewport(), Qt::LeftButton, {}, QPoint(30, 30));
    QTRY_VERIFY(closing.isNull());
}

void GrayCurveTest::grayReadErrors_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("button");
    // The gray page is tab 2 and is read by RzButton13; the curve page is tab 3 and is read by
    // RzButton8.
    QTest::newRow("gray") << "2" << "RzButton13";
    QTest::newRow("curve") << "3" << "RzButton8";
}

void GrayCurveTest::grayReadErrors()
{
    QFETCH(QString, page);
    QFETCH(QString, button);
    // An empty deck and the reader's --card-error 08 make the card read fail.
    StartWith({}, {"--card-error", "08"});
    Bench->Find<QTabWidget>("RzPageControl1")->setCurrentIndex(page.toInt());
    const QList<QList<QPointF>> before{Chart->Points(0)};
    QTest::mouseClick(Bench->Find<QPushButton>(button.toLatin1().constData()), Qt::LeftButton);
    QCOMPARE(Bench->MessageTexts(), QStringLiteral("通訊錯， 未聯機!").toUtf8());
    QCOMPARE(Bench->Messages[0].Caption, QStringLiteral("提示"));
    QVERIFY(Bench->Find<QPushButton>(button.toLatin1().constData())->isEnabled());
    // After the error, the grid keeps its 34 columns and the chart keeps its single series.
    QCOMPARE(Grid->Model().ColumnCount(), 34);
    QCOMPARE(Chart->SeriesCount(), 1);
}

void GrayCurveTest::reversedCurveWithoutZeros()
{
    // Channel 1 has samples 05, 00 and 07. Channel D has 8192 samples of 70, with samples 100 to
    // 8000 zeroed.
    StartWith("card\ncurve 1 hex 05 00 07\ncurve D flat 8192 70\nzeros D 100 8000\n");
    Bench->Find<QTabWidget>("RzPageControl1")->setCurrentIndex(3);
    auto* channel = Bench->Find<QComboBox>("RzComboBox3");
    QCOMPARE(channel->currentText(), QStringLiteral("S"));
    channel->setCurrentText(QStringLiteral("01"));
    QTest::mouseClick(Bench->Find<QPushButton>("RzButton8"), Qt::LeftButton);
    QVERIFY2(Bench->Messages.isEmpty(), Bench->MessageTexts().constData());
    QCOMPARE(Bench->TakeCommands(), (QList<QByteArray>{"R m/", "R h/", "R m/", "X 01/", "r ALL/"}));
    QCOMPARE(Chart->SeriesCount(), 2);
    // Reversed, 05 00 07 becomes 07 00 05. Dropping the zero and numbering the rest from 0 gives
    // (0, 7) and (1, 5).
    QCOMPARE(Chart->Points(1), (QList<QPointF>{{0, 7}, {1, 5}}));

    channel->setCurrentText(QStringLiteral("D"));
    QTest::mouseClick(Bench->Find<QPushButton>("RzButton18"), Qt::LeftButton);
    // RzButton18 adds a curve for channel D, requested as "X 47/" and without "R h/".
    QCOMPARE(Bench->TakeCommands(), (QList<QByteArray>{"R m/", "X 47/", "r ALL/"}));
    // 8192 samples minus the 7901 zeros from 100 to 8000 inclusive leave 291 points.
    QCOMPARE(Chart->Points(2).size(), 8192 - 7901);
}

void GrayCurveTest::seriesAfterTwoShowsAndClear()
{
    StartWith("card\nlines 10\n");
    Bench->Find<QTabWidget>("RzPageControl1")->setCurrentIndex(3);
    auto* channel = Bench->Find<QComboBox>("RzComboBox3");
    QTest::mouseClick(Bench->Find<QPushButton>("RzButton8"), Qt::LeftButton);  // S
    channel->setCurrentText(QStringLiteral("07"));
    QTest::mouseClick(Bench->Find<QPushButton>("RzButton18"), Qt::LeftButton);
    // Channel S is requested as "X 48/" and channel 07 as "X 07/", each exactly once.
    QCOMPARE(Bench->Commands.count("X 48/"), 1);
    QCOMPARE(Bench->Commands.count("X 07/"), 1);
    QCOMPARE(Chart->SeriesCount(), 3);
    // Series 0 stays empty and red, and each shown channel adds a series of 240 points.
    QVERIFY(Chart->Points(0).isEmpty());
    QCOMPARE(Chart->Points(1).size(), 240);
    QCOMPARE(Chart->Points(2).size(), 240);
    QCOMPARE(Chart->Colour(0), QColor(Qt::red));

    QTest::mouseClick(Bench->Find<QCheckBox>("RzCheckBox12"), Qt::LeftButton);
    for (int series = 0; series < 3; ++series)
        QVERIFY(Chart->LabelsVisible(series));
    const QColor second = Chart->Colour(2);
    // RzButton22 empties every series but keeps the series themselves and their colours.
    QTest::mouseClick(Bench->Find<QPushButton>("RzButton22"), Qt::LeftButton);
    QCOMPARE(Chart->SeriesCount(), 3);
    for (int series = 0; series < 3; ++series)
        QVERIFY(Chart->Points(series).isEmpty());
    QCOMPARE(Chart->Colour(2), second);

    // A new card empties every series and adds one more.
    QTest::mouseClick(Bench->Find<QPushButton>("RzButton8"), Qt::LeftButton);
    QCOMPARE(Chart->SeriesCount(), 4);
    QCOMPARE(Chart->Points(3).size(), 240);
    // The label setting also applies to a series added after the box was checked.
    QVERIFY(Chart->LabelsVisible(3));
}

void GrayCurveTest::curveFullScreen()
{
    StartWith("card\nlines 10\n");
    Bench->Find<QTabWidget>("RzPageControl1")->setCurrentIndex(3);
    QTest::mouseClick(Bench->Find<QPushButton>("RzButton8"), Qt::LeftButton);
    QTest::mouseClick(Bench->Find<QPushButton>("RzButton18"), Qt::LeftButton);
    QCOMPARE(Chart->SeriesCount(), 3);
    // A double-click on the chart opens a modal, frameless copy of it.
    QTest::mouseDClick(Chart->viewport(), Qt::LeftButton);
    auto* fullScreen = OpenedWindow<TfrmQX>();
    QVERIFY(fullScreen);
    QVERIFY(fullScreen->isModal());
    QVERIFY(fullScreen->windowFlags() & Qt::FramelessWindowHint);
    CurveChart& copy = *fullScreen->Chart1;
    QCOMPARE(copy.SeriesCount(), 3);
    // The copy repeats each series with the same colour and the same points.
    for (int series = 0; series < 3; ++series) {
        QCOMPARE(copy.Colour(series), Chart->Colour(series));
        QCOMPARE(copy.Points(series), Chart->Points(series));
    }
    QPointer<TfrmQX> closing(fullScreen);
    QTest::mouseDClick(copy.viewport(), Qt::LeftButton);
    QTRY_VERIFY(closing.isNull());
    // Closing the copy leaves the page's three series in place.
    QCOMPARE(Chart->SeriesCount(), 3);
}

QTEST_MAIN(GrayCurveTest)
#include "tst_gray_curve.moc"
