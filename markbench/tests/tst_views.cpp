// The rules of the gray, curve and card-reading pages that need no reader:
// the format review, reply codes, string comparison, rate, the format file,
// the card log, gray-cell colours (also as painted), the curve walk and what
// the chart draws of it.
#include "BusyAnimation.h"
#include "CardFormatReview.h"
#include "CardLog.h"
#include "CardRunRules.h"
#include "CurveChart.h"
#include "CurvePoints.h"
#include "GrayCellLook.h"
#include "GrayGrid.h"
#include "LinkIcon.h"
#include "LinkTestGroup.h"
#include "MemoFormatFile.h"
#include "TestEnvironment.h"
#include "ReplyText.h"
#include "TfrmHD.h"
#include "TfrmQX.h"

#include <QAccessible>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QLineSeries>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QTest>

#include <cmath>

namespace {
// Backgrounds expected both from GrayCellLookOf and from the pixels of a painted grid.
const QColor SkyBlue(166, 202, 240);
const QColor Aqua(0, 255, 255);
const QColor Red(255, 0, 0);

QStringList DefaultReviewHead()
{
    // The head of every review when no file is named: the name line, the folder line, then an
    // empty line.
    return {QStringLiteral("格式文件名稱: <默認> "), QStringLiteral("格式文件位置: <默認> "), QString()};
}

// A 60-line grid whose check columns hold the given texts in row 1.
void FillSixtyLines(GrayGridModel& model, const QMap<int, QString>& row1)
{
    // Column 0 holds channel labels and columns 1 to 60 hold the lines, headed 1 to 60 in row 0.
    // Rows 1 to 46 are labelled 47 - row, so row 1 reads 46 and row 46 reads 1.
    model.SetColumnCount(61);
    for (int column = 1; column <= 60; ++column)
        model.SetCell(column, 0, QString::number(column));
    for (int row = 1; row <= 46; ++row)
        model.SetCell(0, row, QString::number(47 - row));
    for (auto it = row1.begin(); it != row1.end(); ++it)
        model.SetCell(it.key(), 1, it.value());
}

}  // namespace

// Data-driven slots take their rows from the matching _data function. Widget slots build their own
// windows and wait until they are exposed before reading any pixels.
class ViewsTest : public QObject {
    Q_OBJECT
private slots:
    void defaultFormat();
    void formatReview_data();
    void formatReview();
    void replyCodes_data();
    void replyCodes();
    void comparison_data();
    void comparison();
    void rate();
    void lineCount();
    void memoFormatFile();
    void cardLogBatchesLines();
    void grayCellLook_data();
    void grayCellLook();
    void grayGridRowOrder();
    void grayColoursAsPainted();
    void curveWalk();
    void drawnCurveKeepsExtremes();
    void chartSeriesAndCopy();
    void nodeLabelsWhereTheyHaveRoom();
    void dragZoomAndReset();
    void linkTestRestartCountsFromZero();
    void linkPictures();
    void busyAnimation();
    void curvesDrawnOneByOneAsAllAtOnce();
};

void ViewsTest::defaultFormat()
{
    // 31 quoted statements, "B/" first, of which only a few "F" lines are spot-checked.
    const QStringList format = DefaultCardFormat();
    QCOMPARE(format.size(), 31);
    QCOMPARE(format.first(), QStringLiteral("\"B/\""));
    QCOMPARE(format[7], QStringLiteral("\"F 050 13 L S 01 09 D/\""));
    QCOMPARE(format[10], QStringLiteral("\"F 036 23 L M 02 05 D/\""));
    QCOMPARE(format[13], QStringLiteral("\"F 036 05 L M 02 05 D/\""));
    QCOMPARE(format[22], QStringLiteral("\"F 018 23 L M 02 05 D/\""));
    QCOMPARE(format.last(), QStringLiteral("\"F 006 11 L M 02 05 D/\""));
}

void ViewsTest::formatReview_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("review");
    // The default text yields the default head followed by five summary lines derived from its
    // statements.
    QTest::newRow("default format") << DefaultCardFormat().join('\n') << QString()
                                    << DefaultReviewHead() + QStringList{QStringLiteral("走紙速度級別: 0"),
                                                                         QStringLiteral("格式同步框數: 51"),
                                                                         QStringLiteral("格式信息路數: 23"),
                                                                         QStringLiteral("讀卡檢測線:  [001,03-21]"),
                                                                         QStringLiteral("讀卡檢測線:  [039,03-21]")};
    // A named file is split into its name and its folder. CR LF, blank lines and leading spaces
    // are tolerated, and an empty line separates the speed from the type line built from "T".
    QTest::newRow("imported file, speed, type")
        << QStringLiteral("\r\n  \"B/\"\r\n\"P 3/\"\r\n\r\n\"T A 001 40/\"\r\n") << QStringLiteral("/srv/forms/exam.txt")
        << QStringList{QStringLiteral("格式文件名稱: exam.txt"), QStringLiteral("格式文件位置: /srv/forms/"), QString(),
                       QStringLiteral("走紙速度級別: 3"), QString(), QStringLiteral("試卷類型: A 標志位置: [001,40]")};
    // Unquoted statements contribute nothing except the "P" speed, which is found even as the last
    // line.
    QTest::newRow("bare statements add nothing, P is found anywhere")
        << QStringLiteral("B/\nL 051 23 40/\nM 001 03 21/\nP 5/") << QString()
        << DefaultReviewHead() + QStringList{QStringLiteral("走紙速度級別: 5")};
    // Any malformed field yields an empty review rather than a partial one.
    QTest::newRow("letter in an M field") << QStringLiteral("\"B/\"\n\"M 001 0x 21/\"") << QString() << QStringList();
    QTest::newRow("L line too short") << QStringLiteral("\"L 051 2") << QString() << QStringList();
    QTest::newRow("bad T field") << QStringLiteral("\"T A 0a1 40/\"") << QString() << QStringList();
}

void ViewsTest::formatReview()
{
    QFETCH(QString, text);
    QFETCH(QString, file);
    QFETCH(QStringList, review);
    QCOMPARE(FormatReview(text, file), review);
}

void ViewsTest::replyCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("stopOnError");
    QTest::addColumn<bool>("loopMode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("ends");
    // Columns: reply code, stop on error, loop mode, expected message, and whether the run ends.
    // Codes 1 and 2 end even without stop-on-error, 7 goes on when not stopping, and 8 ends in
    // both modes with a different text. 0 and 9 give no message.
    QTest::newRow("01") << 1 << false << false << "未傳送格式文件!" << true;
    QTest::newRow("02") << 2 << false << false << "數據溢出!" << true;
    QTest::newRow("03 stop") << 3 << true << false << "雙張錯!" << true;
    QTest::newRow("07 go on") << 7 << false << false << "卡紙錯!" << false;
    QTest::newRow("08 always ends") << 8 << false << false << "通訊錯， 未聯機!" << true;
    QTest::newRow("00") << 0 << true << false << "" << false;
    QTest::newRow("09") << 9 << true << false << "" << false;
    QTest::newRow("loop 04") << 4 << true << true << "格式標志錯!" << true;
    QTest::newRow("loop 06") << 6 << false << true << "命令參數錯!" << false;
    QTest::newRow("loop 07") << 7 << true << true << "卡紙同步錯!" << true;
    QTest::newRow("loop 08") << 8 << false << true << "通訊錯，未聯機，請檢查串口線及電源線!" << true;
    // -1 stands for a reply that is not a number, and the message quotes the raw reply "?x".
    QTest::newRow("not a number") << -1 << false << false << "讀卡回覆無效: ?x" << true;
}

void ViewsTest::replyCodes()
{
    QFETCH(int, code);
    QFETCH(bool, stopOnError);
    QFETCH(bool, loopMode);
    QFETCH(QString, message);
    QFETCH(bool, ends);
    const CardReplyOutcome outcome = ReplyCodeOutcome(code, "?x", stopOnError, loopMode);
    QCOMPARE(outcome.Message, message);
    QCOMPARE(outcome.EndsRun, ends);
}

void ViewsTest::comparison_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("mismatches");
    QTest::newRow("same") << "ABC123" << QByteArray("ABC123") << "" << 0;
    // Each mismatch reads as the 1-based position right-aligned in three places, then
    // "[reference,received]" and a space. After every fifth mismatch a CR LF starts a new line.
    QTest::newRow("position 7") << "1234567890" << QByteArray("123456X890") << "  7[7,X] " << 1;
    // Blanks at the end of the reply are not compared against the reference.
    QTest::newRow("trailing blanks are not compared") << "AB" << QByteArray("AB   ") << "" << 0;
    QTest::newRow("sixth mismatch on a new line")
        << "AAAAAAA" << QByteArray("BBBBBBA")
        << "  1[A,B]   2[A,B]   3[A,B]   4[A,B]   5[A,B] \r\n  6[A,B] " << 6;
    // Extra received characters are compared against a space, while a shorter reply reports
    // nothing past its end.
    QTest::newRow("longer than the reference") << "AB" << QByteArray("ABCD") << "  3[ ,C]   4[ ,D] " << 2;
    QTest::newRow("shorter than the reference") << "ABCD" << QByteArray("AB") << "" << 0;
}

void ViewsTest::comparison()
{
    QFETCH(QString, reference);
    QFETCH(QByteArray, received);
    QFETCH(QString, text);
    QFETCH(int, mismatches);
    const ComparisonResult result = CompareWithReference(reference, received);
    QCOMPARE(result.Text, text);
    QCOMPARE(result.Mismatches, mismatches);
}

void ViewsTest::rate()
{
    // The texts fit 1,000,000,000 divided by the argument, with two decimals: 400,000,000 gives
    // 2.50, 3,000,000,000 gives 0.33, and 0 is treated as 1.
    QCOMPARE(CardRateText(1'000'000), QStringLiteral("1000.00"));
    QCOMPARE(CardRateText(400'000'000), QStringLiteral("2.50"));
    QCOMPARE(CardRateText(3'000'000'000), QStringLiteral("0.33"));
    QCOMPARE(CardRateText(0), QStringLiteral("1000000000.00"));  // no division by zero
}

void ViewsTest::lineCount()
{
    // The whole reply is the count: one and three digits come through.
    QCOMPARE(LineCountOf("5"), 5);
    QCOMPARE(LineCountOf("60"), 60);
    QCOMPARE(LineCountOf("120"), 120);
    QCOMPARE(LineCountOf("00"), 0);  // the failure text of the count
    QCOMPARE(LineCountOf("08"), 8);
    // A reply with a non-digit, or an empty one, counts as 0.
    QCOMPARE(LineCountOf("x1"), 0);
    QCOMPARE(LineCountOf(""), 0);
}

void ViewsTest::memoFormatFile()
{
    // WriteMemoFormat tries each folder in order, creating it when needed, and returns the path of
    // the file it wrote.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // A folder that cannot be made (below a plain file) is passed over.
    QFile blocker(folder.filePath(QStringLiteral("plain")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString fallback = folder.filePath(QStringLiteral("data/markbench"));
    const QString written = WriteMemoFormat({QStringLiteral("\"B/\""), QStringLiteral("\"P 3/\"")},
                                            {folder.filePath(QStringLiteral("plain/sub")), fallback});
    // The first candidate fails because "plain" is a file. The second is created on the way and
    // receives MemoFormat.txt.
    QCOMPARE(written, fallback + QStringLiteral("/MemoFormat.txt"));
    QFile file(written);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Every line, the last included, ends with CR LF.
    QCOMPARE(file.readAll(), QByteArray("\"B/\"\r\n\"P 3/\"\r\n"));
    // With no usable folder the result is an empty string.
    QCOMPARE(WriteMemoFormat({QStringLiteral("x")}, {folder.filePath(QStringLiteral("plain/sub"))}), QString());
}

void ViewsTest::cardLogBatchesLines()
{
    // Added lines wait for a timer and then appear together. Flush shows them at once, and Clear
    // drops both the shown text and any lines still waiting.
    CardLog log;
    log.SetLines({QStringLiteral("review")});
    log.Clear();
    log.AddLine(QStringLiteral("card 1"));
    log.AddLine(QStringLiteral("card 2"));
    QCOMPARE(log.toPlainText(), QString());  // not yet shown
    // QTRY_COMPARE polls until the timer has fired.
    QTRY_COMPARE(log.toPlainText(), QStringLiteral("card 1\ncard 2"));
    log.AddLine(QStringLiteral("card 3"));
    log.Flush();
    QCOMPARE(log.toPlainText(), QStringLiteral("card 1\ncard 2\ncard 3"));
    log.AddLine(QStringLiteral("dropped"));
    log.Clear();
    // Twice the flush interval gives the timer time to fire, and the line dropped by Clear must
    // still not appear.
    QTest::qWait(CardLog::FlushIntervalMs * 2);
    QCOMPARE(log.toPlainText(), QString());
}

void ViewsTest::grayCellLook_data()
{
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("centred");
    // Columns: full-screen style, row, column, column count, text, expected background and
    // centring. The colours apply only with 61 columns. In column 41 "6" is aqua and "D" red,
    // while "9", an "A" in column 43 and a blank stay sky blue.
    QTest::newRow("plain cell") << false << 5 << 41 << 60 << "6" << QColor(Qt::white) << true;
    QTest::newRow("61: 6 in 41 is aqua") << false << 5 << 41 << 61 << "6" << Aqua << false;
    QTest::newRow("61: D in 41 is red") << false << 5 << 41 << 61 << "D" << Red << false;
    QTest::newRow("61: 9 in 41 stays sky blue") << false << 5 << 41 << 61 << "9" << SkyBlue << false;
    QTest::newRow("61: A in 43 stays sky blue") << false << 5 << 43 << 61 << "A" << SkyBlue << false;
    QTest::newRow("61: empty in 40") << false << 5 << 40 << 61 << " " << SkyBlue << false;
    // Column 12 is sky blue whatever it holds, and its header too. The header "40" of row 0 is
    // red.
    QTest::newRow("61: column 12 ignores values") << false << 5 << 12 << 61 << "FF" << SkyBlue << false;
    QTest::newRow("61: header of 12") << false << 0 << 12 << 61 << "12" << SkyBlue << false;
    QTest::newRow("61: header 40 reads 0x40") << false << 0 << 40 << 61 << "40" << Red << false;
    QTest::newRow("61: column 13 plain") << false << 5 << 13 << 61 << "1" << QColor(Qt::white) << true;
    // The full-screen style already turns "A" red in column 42, and it never centres text.
    QTest::newRow("full screen: A is red") << true << 5 << 42 << 61 << "A" << Red << false;
    QTest::newRow("full screen: 9 stays sky blue") << true << 5 << 42 << 61 << "9" << SkyBlue << false;
    QTest::newRow("full screen plain cell") << true << 5 << 2 << 61 << "9" << QColor(Qt::white) << false;
}

void ViewsTest::grayCellLook()
{
    QFETCH(bool, fullScreen);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, columns);
    QFETCH(QString, text);
    QFETCH(QColor, background);
    QFETCH(bool, centred);
    const GrayCellLook look =
        GrayCellLookOf(fullScreen ? GrayGridStyle::FullScreen : GrayGridStyle::Page, row, column, columns, text);
    QCOMPARE(look.Background, background);
    QCOMPARE(look.Centred, centred);
}

void ViewsTest::grayGridRowOrder()
{
    GrayGrid grid(GrayGridStyle::Page, 15);
    // The page style given 15 starts with 34 model columns and shows 46 rows.
    QCOMPARE(grid.Model().ColumnCount(), 34);
    QCOMPARE(grid.model()->rowCount(), 46);
    grid.Model().SetColumnCount(6);
    unsigned char levels[46];
    for (int i = 0; i < 46; ++i)
        levels[i] = static_cast<unsigned char>(i == 0 ? 0x05 : i == 45 ? 0xA0 : i + 0x10);
    // SetLine puts channel n into model row 47 - n. Channel 1 (5) lands in row 46, channel 46 (A0)
    // in row 1, and channel 2 (0x11) in row 45.
    grid.Model().SetLine(3, levels);
    QCOMPARE(grid.Model().Cell(3, 46), QStringLiteral("5"));    // channel 1 at the bottom
    QCOMPARE(grid.Model().Cell(3, 1), QStringLiteral("A0"));    // channel 46 at the top
    QCOMPARE(grid.Model().Cell(3, 45), QStringLiteral("11"));   // channel 2
    // The model's row 0 and column 0 feed the headers, so view index (0, 2) shows model Cell(3,
    // 1).
    QCOMPARE(grid.model()->index(0, 2).data().toString(), QStringLiteral("A0"));
    // Levels are written in upper-case hex without leading zeros.
    QCOMPARE(GrayLevelText(0), QStringLiteral("0"));
    QCOMPARE(GrayLevelText(0xF), QStringLiteral("F"));
    QCOMPARE(GrayLevelText(0xFF), QStringLiteral("FF"));

    grid.Model().SetCell(0, 1, QStringLiteral("46"));
    grid.Model().SetCell(2, 0, QStringLiteral("2"));
    // Cell(0, 1) becomes the vertical header of view row 0, and Cell(2, 0) becomes the horizontal
    // header of view column 1.
    QCOMPARE(grid.model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("46"));
    QCOMPARE(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("2"));

    grid.resize(300, 200);
    grid.show();
    // Makes view cell (45, 0), the bottom of the first column, current and scrolls it into view.
    grid.MakeBottomLeftCurrent();
    QCOMPARE(grid.currentIndex(), grid.model()->index(45, 0));
    QVERIFY(grid.viewport()->rect().intersects(grid.visualRect(grid.currentIndex())));

    // No lines: only the channel column, and no current cell.
    grid.Model().SetColumnCount(1);
    grid.MakeBottomLeftCurrent();
    // With the header column only, there is no cell left to make current.
    QVERIFY(!grid.currentIndex().isValid());
}

void ViewsTest::grayColoursAsPainted()
{
    QWidget window;
    // The grid is a child of window, so window's destructor deletes it.
    auto* grid = new GrayGrid(GrayGridStyle::Page, 15, &window);
    grid->setGeometry(0, 0, 1400, 800);
    // Texts are placed in row 1 of columns 41, 42, 43 and 13, matching the grayCellLook rows.
    FillSixtyLines(grid->Model(), {{41, QStringLiteral("6")}, {42, QStringLiteral("D")}, {43, QStringLiteral("A")},
                                   {13, QStringLiteral("6")}});
    window.resize(1400, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(PaintedCellColour(*grid, 41, 1), Aqua);
    QCOMPARE(PaintedCellColour(*grid, 42, 1), Red);
    QCOMPARE(PaintedCellColour(*grid, 43, 1), SkyBlue);
    // Column 12 is sky blue even in row 30, which is empty.
    QCOMPARE(PaintedCellColour(*grid, 12, 30), SkyBlue);
    QCOMPARE(PaintedCellColour(*grid, 13, 1), QColor(Qt::white));
    // Row 0 is the header row: column 12's header is sky blue and column 41's is red.
    QCOMPARE(PaintedCellColour(*grid, 12, 0), SkyBlue);
    QCOMPARE(PaintedCellColour(*grid, 41, 0), Red);

    // The full-screen copy: the same texts, with A already red.
    TfrmHD copy(*grid, &window);
    copy.show();
    QVERIFY(QTest::qWaitForWindowExposed(&copy));
    QCOMPARE(copy.HDGrid->Model().ColumnCount(), 61);
    QCOMPARE(copy.HDGrid->Model().Cell(43, 1), QStringLiteral("A"));
    // Rows are 18 pixels high, and the bottom-left cell is current when the copy opens.
    QCOMPARE(copy.HDGrid->rowHeight(0), 18);
    QCOMPARE(copy.HDGrid->currentIndex(), copy.HDGrid->model()->index(45, 0));
    // Column 43 is scrolled into view so that its painted colour can be read.
    copy.HDGrid->scrollTo(copy.HDGrid->model()->index(0, 42));
    QCOMPARE(PaintedCellColour(*copy.HDGrid, 43, 1), Red);
    QCOMPARE(PaintedCellColour(*copy.HDGrid, 41, 1), Aqua);
    // A double click on the grid accepts the dialog and closes it.
    QTest::mouseDClick(copy.HDGrid->viewport(), Qt::LeftButton);
    QCOMPARE(copy.result(), int(QDialog::Accepted));
    QVERIFY(!copy.isVisible());
}

void ViewsTest::curveWalk()
{
    // "D" and "S" map to 47 and 48, and two digits pass through unchanged.
    QCOMPARE(CurveCommand(QStringLiteral("D")), QByteArray("X 47/"));
    QCOMPARE(CurveCommand(QStringLiteral("S")), QByteArray("X 48/"));
    QCOMPARE(CurveCommand(QStringLiteral("07")), QByteArray("X 07/"));

    // Zero bytes are skipped, and the rest are listed from the highest index down with x counting
    // from 0. So {5, 0, 7} gives (0,7) and (1,5).
    unsigned char buffer[8193] = {5, 0, 7};
    QCOMPARE(ReversedCurve(buffer, sizeof buffer), (QList<QPointF>{{0, 7}, {1, 5}}));
    buffer[8191] = 9;  // the last sample is drawn first
    buffer[100] = 0;
    // The 9 at index 8191 now comes first and shifts the others along.
    QCOMPARE(ReversedCurve(buffer, sizeof buffer), (QList<QPointF>{{0, 9}, {1, 7}, {2, 5}}));
}

void ViewsTest::drawnCurveKeepsExtremes()
{
    QList<QPointF> points;
    // 8192 samples are spread across 700 pixel columns. At most two points per column, plus two,
    // bounds the result at 1402.
    for (int i = 0; i < 8192; ++i)
        points.append(QPointF(i, 100 + (i % 7)));
    // Two single-sample spikes must survive the thinning.
    points[5000].setY(3);
    points[6000].setY(250);
    const QList<QPointF> all = DrawnCurve(points, 0, 8191, 700);
    QVERIFY(all.size() <= 1402);
    QCOMPARE(all.first(), points.first());
    QCOMPARE(all.last().x(), 8191.0);
    QVERIFY(all.contains(points[5000]));
    QVERIFY(all.contains(points[6000]));
    // Left to right, give or take the two points of one pixel column.
    const double column = 8192.0 / 700;
    for (qsizetype i = 1; i < all.size(); ++i)
        QVERIFY(all[i].x() > all[i - 1].x() - column);

    // Zoomed in: every point of the range, and one beyond each end.
    const QList<QPointF> zoomed = DrawnCurve(points, 100, 110.5, 700);
    QCOMPARE(zoomed.first().x(), 99.0);
    QCOMPARE(zoomed.last().x(), 112.0);
    QCOMPARE(zoomed.size(), 14);
    // An empty curve draws nothing.
    QVERIFY(DrawnCurve({}, 0, 10, 100).isEmpty());
}

void ViewsTest::chartSeriesAndCopy()
{
    CurveChart chart;
    chart.resize(700, 400);
    chart.show();
    // A new chart already holds one red series before any is added.
    QCOMPARE(chart.SeriesCount(), 1);
    QCOMPARE(chart.Colour(0), QColor(Qt::red));
    QList<QPointF> longCurve;
    for (int i = 0; i < 8192; ++i)
        longCurve.append(QPointF(i, 1 + i % 200));
    chart.AddSeries(longCurve, QColor(10, 20, 30), false);
    chart.AddSeries({{0, 7}, {1, 5}}, QColor(40, 50, 60), false);
    QCOMPARE(chart.SeriesCount(), 3);
    QCOMPARE(chart.chart()->series().size(), 3);
    QCOMPARE(chart.Points(1).size(), 8192);
    // Series 1 keeps all 8192 points but draws at most two per plot pixel column, plus two.
    QVERIFY(chart.DrawnSeries(1)->count() <= 2 * chart.chart()->plotArea().width() + 2);
    // A two-point curve is drawn point for point.
    QCOMPARE(chart.DrawnSeries(2)->points(), (QList<QPointF>{{0, 7}, {1, 5}}));

    chart.SetLabelsVisible(true);
    // TfrmQX copies every series with its colour, its points and its label setting.
    TfrmQX copy(chart, nullptr);
    QCOMPARE(copy.Chart1->SeriesCount(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(copy.Chart1->Colour(i), chart.Colour(i));
        QCOMPARE(copy.Chart1->Points(i), chart.Points(i));
        QVERIFY(copy.Chart1->LabelsVisible(i));
    }

    // ClearAll empties the points and the drawn series but keeps the series and their colours. The
    // copy keeps its own 8192 points.
    chart.ClearAll();
    QCOMPARE(chart.SeriesCount(), 3);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(chart.Points(i).isEmpty());
        QCOMPARE(chart.DrawnSeries(i)->count(), 0);
    }
    QCOMPARE(chart.Colour(1), QColor(10, 20, 30));
    QCOMPARE(copy.Chart1->Points(1).size(), 8192);  // the copy owns its points
}

void ViewsTest::nodeLabelsWhereTheyHaveRoom()
{
    CurveChart chart;
    chart.resize(700, 400);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    QList<QPointF> flat;
    for (int i = 0; i < 8192; ++i)
        flat.append(QPointF(i, 128));
    chart.AddSeries(flat, Qt::blue, false);
    // Ink in the band just above the curve, where a label is written.
    const auto inkAboveCurve = [&chart] {
        const QImage picture = chart.grab().toImage();
        const QRectF plot = chart.chart()->plotArea();
        const int curveY = static_cast<int>(chart.chart()->mapToPosition(QPointF(0, 128), chart.DrawnSeries(1)).y());
        int ink = 0;
        for (int y = curveY - 14; y < curveY - 3; ++y)
            for (int x = static_cast<int>(plot.left()) + 8; x < static_cast<int>(plot.right()) - 8; ++x)
                if (qGray(picture.pixel(x, y)) < 120)
                    ++ink;
        return ink;
    };
    // The flat line alone leaves the band blank, and turning the labels on puts ink into it.
    QCOMPARE(inkAboveCurve(), 0);
    chart.SetLabelsVisible(true);
    QVERIFY(inkAboveCurve() > 0);
    // Zoomed in: the points themselves are drawn, and labelled.
    qobject_cast<QValueAxis*>(chart.chart()->axes(Qt::Horizontal).first())->setRange(100, 120);
    // The range 100 to 120 gives 23 drawn points, each labelled.
    QCOMPARE(chart.DrawnSeries(1)->count(), 23);
    QVERIFY(inkAboveCurve() > 0);
    chart.SetLabelsVisible(false);
    QCOMPARE(inkAboveCurve(), 0);
}

void ViewsTest::dragZoomAndReset()
{
    // Dragging across a quarter of the plot zooms in on those samples, and a
    // right click shows them all again; at most two points of a pixel column
    // are drawn, also while the axis slides.
    CurveChart chart;
    chart.resize(700, 400);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    QList<QPointF> curve;
    for (int i = 0; i < 8192; ++i)
        curve.append(QPointF(i, 1 + i % 200));
    chart.AddSeries(curve, Qt::blue, false);
    auto* axis = qobject_cast<QValueAxis*>(chart.chart()->axes(Qt::Horizontal).first());
    const QRectF plot = chart.chart()->plotArea();
    // The drag runs from a quarter to a half of the plot's width, at mid height.
    const int y = static_cast<int>(plot.center().y());
    const QPoint from(static_cast<int>(plot.left() + plot.width() / 4), y);
    const QPoint to(static_cast<int>(plot.left() + plot.width() / 2), y);
    QTest::mousePress(chart.viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(chart.viewport(), to);
    QTest::mouseRelease(chart.viewport(), Qt::LeftButton, {}, to);
    // The tolerance is two pixels' worth of samples, about 27 for a plot 600 pixels wide.
    const double tolerance = 8191 / plot.width() * 2;
    QVERIFY2(qAbs(axis->min() - 8191 / 4.0) < tolerance && qAbs(axis->max() - 8191 / 2.0) < tolerance,
             qPrintable(QStringLiteral("%1 to %2").arg(axis->min()).arg(axis->max())));
    QVERIFY(chart.DrawnSeries(1)->count() <= 2 * plot.width() + 4);
    // Waiting twice the animation time checks the limit again after the axis has finished sliding.
    QTest::qWait(2 * CurveChart::ZoomAnimationMs);
    QVERIFY(chart.DrawnSeries(1)->count() <= 2 * plot.width() + 4);

    // A right click resets the axis to the whole curve, 0 to 8191, and the drawing again starts at
    // the curve's first point.
    QTest::mouseClick(chart.viewport(), Qt::RightButton, {}, to);
    QCOMPARE(axis->min(), 0.0);
    QCOMPARE(axis->max(), 8191.0);
    QVERIFY(chart.DrawnSeries(1)->count() <= 2 * plot.width() + 4);
    QCOMPARE(chart.DrawnSeries(1)->points().first(), curve.first());
}

void ViewsTest::linkTestRestartCountsFromZero()
{
    // Each probe run sends two probes, both answered. A stop and a start
    // handled together let the loop go on from 0, and so do a stop and a
    // start that come while a run waits for its replies: those replies
    // belong to the stopped run.
    QWidget window;
    // LinkTestGroup drives the probe and pump callbacks from this button and writes its counts
    // into the three fields.
    auto* button = new QPushButton(QStringLiteral("開始測試"), &window);
    auto* sent = new QLineEdit(QStringLiteral("0"), &window);
    auto* answered = new QLineEdit(QStringLiteral("0"), &window);
    auto* failed = new QLineEdit(QStringLiteral("0"), &window);
    int runs = 0;
    int pumps = 0;
    int pumpDepth = 0;
    int deepestPump = 0;
    // Two clicks in a row: a stop, then a start.
    auto restart = [button] {
        button->click();
        button->click();
    };
    // Called once per probe run. The fifth run restarts the test from inside the callback, and
    // every run returns two "U" items.
    auto probe = [&] {
        if (++runs == 5)
            restart();
        return QList<QByteArray>{"U", "U"};
    };
    // Called while a run waits. The third call restarts the test and the sixth stops it. pumpDepth
    // records whether pump is ever entered again from within itself.
    auto pump = [&] {
        deepestPump = std::max(deepestPump, ++pumpDepth);
        ++pumps;
        if (pumps == 3)
            restart();
        if (pumps == 6)
            button->click();
        --pumpDepth;
    };
    LinkTestGroup test(button, sent, answered, failed, probe, pump);
    button->click();
    QCOMPARE(button->text(), QStringLiteral("開始測試"));
    // Six probe runs take place before the sixth pump stops the test, and the button shows its
    // start caption again.
    QCOMPARE(runs, 6);
    // A depth of 1 shows the restarts never nest one wait inside another.
    QCOMPARE(deepestPump, 1);
    // Counted: run 6 alone (run 4 was counted before the restart in run 5).
    QCOMPARE(sent->text(), QStringLiteral("2"));
    QCOMPARE(answered->text(), QStringLiteral("2"));
    QCOMPARE(failed->text(), QStringLiteral("0"));
}

void ViewsTest::linkPictures()
{
    // Each link has a picture of its own, drawn when the icon theme has none.
    QPalette colours;
    QList<QImage> drawn;
    for (LinkKind kind : {LinkKind::Serial, LinkKind::Usb, LinkKind::Network}) {
        // LinkIcon must give a non-empty 32-pixel picture for each kind. DrawnLinkPicture must not
        // be fully transparent and must differ from every earlier kind's picture.
        QVERIFY(!LinkIcon(kind, colours).pixmap(32, 32).isNull());
        const QImage picture = DrawnLinkPicture(kind, colours, 32).toImage();
        QImage blank(picture.size(), picture.format());
        blank.fill(Qt::transparent);
        QVERIFY(picture != blank);
        QVERIFY(!drawn.contains(picture));
        drawn.append(picture);
    }
}

void ViewsTest::busyAnimation()
{
    // It moves while shown and stands still while hidden; assistive tools
    // see an animation with a name.
    QWidget window;
    auto* animation = new BusyAnimation(&window);
    animation->hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Hidden when the window is shown, the animation does not run; showing it starts it and hiding
    // it stops it.
    QVERIFY(!animation->Running());
    animation->show();
    QVERIFY(animation->Running());
    const QImage first = animation->grab().toImage();
    const int frame = animation->Frame();
    // Waits until the frame index changes, then checks that the grabbed picture changed as well.
    QTRY_VERIFY(animation->Frame() != frame);
    QVERIFY(animation->grab().toImage() != first);
    animation->hide();
    QVERIFY(!animation->Running());

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(animation);
    QVERIFY(accessible);
    // Assistive tools must see the Animation role and a non-empty name.
    QCOMPARE(accessible->role(), QAccessible::Animation);
    QVERIFY(!accessible->text(QAccessible::Name).isEmpty());
}

void ViewsTest::curvesDrawnOneByOneAsAllAtOnce()
{
    // Curves added one after another, each shown before the next comes, are
    // drawn onto the kept image one by one; a chart given them all at once
    // draws them together. Both pictures must be the same, also after a
    // curve is emptied, after a zoom and after a resize.
    CurveChart chart;
    chart.resize(700, 400);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    const QList<QColor> colours{QColor(200, 20, 20), QColor(20, 160, 20), QColor(20, 20, 200)};
    for (int curve = 0; curve < colours.size(); ++curve) {
        QList<QPointF> points;
        for (int i = 0; i < 8192; ++i)
            points.append(QPointF(i, 128 + 100 * std::sin((i + 700 * curve) / (150.0 + 40 * curve))));
        chart.AddSeries(points, colours[curve], false);
        // grab() paints the chart before the next curve is added, so each curve goes onto the kept
        // image separately.
        chart.grab();
    }
    // Builds a second chart of the same size, copies every series at once, gives it the same
    // horizontal range and compares the two pixel for pixel. A differing plot area fails at once.
    const auto sameAsDrawnAtOnce = [&chart] {
        CurveChart atOnce;
        atOnce.resize(chart.size());
        atOnce.show();
        atOnce.CopySeriesFrom(chart);
        if (chart.chart()->plotArea() != atOnce.chart()->plotArea())
            return false;
        auto* axis = qobject_cast<QValueAxis*>(chart.chart()->axes(Qt::Horizontal).first());
        qobject_cast<QValueAxis*>(atOnce.chart()->axes(Qt::Horizontal).first())->setRange(axis->min(), axis->max());
        return chart.grab().toImage() == atOnce.grab().toImage();
    };
    QVERIFY(sameAsDrawnAtOnce());

    // Emptying series 2, zooming to 1000–3000 and resizing to 600×300 must each leave both
    // pictures equal.
    chart.ClearSeries(2);
    QVERIFY(sameAsDrawnAtOnce());
    qobject_cast<QValueAxis*>(chart.chart()->axes(Qt::Horizontal).first())->setRange(1000, 3000);
    QVERIFY(sameAsDrawnAtOnce());
    chart.resize(600, 300);
    QVERIFY(sameAsDrawnAtOnce());
}

QTEST_MAIN(ViewsTest)
#include "tst_views.moc"
