// The rules that need no reader: padding and reply reading, bar geometry,
// temperature text, and the sample grid's row movement and colours.
#include "CalibrationBar.h"
#include "ReplyText.h"
#include "SampleCellColours.h"
#include "SampleGrid.h"
#include "Temperature.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

#include <array>

class RulesTest : public QObject {
    Q_OBJECT
private slots:
    void padLeft_data();
    void padLeft();
    void replyReading();
    void serialNumber_data();
    void serialNumber();
    void barGeometry_data();
    void barGeometry();
    void barPositions();
    void temperature_data();
    void temperature();
    void cellColours_data();
    void cellColours();
    void gridHeaderAndHiddenRows();
    void gridRowMovement();
    void gridPaintsSampleCells();
    void gridClicksIncludeHeader();
    void fullScreenRows();
};

void RulesTest::padLeft_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("padded");
    // Pads with the fill character up to the width. Longer text is left whole, and empty text
    // becomes all fill.
    QTest::newRow("shorter") << "65" << 3 << "065";
    QTest::newRow("one digit") << "9" << 3 << "009";
    QTest::newRow("as long") << "255" << 3 << "255";
    QTest::newRow("longer is not cut") << "1000" << 3 << "1000";
    QTest::newRow("empty") << "" << 2 << "00";
}

void RulesTest::padLeft()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, padded);
    QCOMPARE(PadLeft(text, QChar('0'), width), padded);
}

void RulesTest::replyReading()
{
    // The text ends at the first NUL, or at the end of the buffer.
    const char withNul[8] = {'O', 'K', '\0', 'X', 'X', 'X', 'X', 'X'};
    QCOMPARE(ReplyTextOf(withNul, sizeof withNul), QByteArray("OK"));
    const char full[4] = {'A', 'B', 'C', 'D'};
    QCOMPARE(ReplyTextOf(full, sizeof full), QByteArray("ABCD"));

    // A reply counts as success when it starts with "OK": "OKAY" passes, while "0K" (with a zero)
    // and a lone "O" fail.
    QVERIFY(IsSuccessReply("OK"));
    QVERIFY(IsSuccessReply("OKAY"));
    QVERIFY(!IsSuccessReply("0K"));
    QVERIFY(!IsSuccessReply("O"));
    // Two decimal digits give their value. A letter, even a hex digit as in "0A", gives -1.
    QCOMPARE(ReplyCode("08"), 8);
    QCOMPARE(ReplyCode("16"), 16);
    QCOMPARE(ReplyCode("U"), -1);
    QCOMPARE(ReplyCode("0A"), -1);

    // Strips whitespace and the control bytes around the text. All-blank input gives a null
    // string.
    QCOMPARE(TrimmedText(QByteArray(" \tU\r\n", 5)), QStringLiteral("U"));
    QCOMPARE(TrimmedText(QByteArray("\x01 OMR-U \x02")), QStringLiteral("OMR-U"));
    QCOMPARE(TrimmedText(QByteArray("   ")), QString());
}

void RulesTest::serialNumber_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // Four bytes, most significant first, read as unsigned. FFFFFFFF gives 4294967295, not a
    // negative number.
    QTest::newRow("12345") << QByteArray::fromHex("00003039") << "12345";
    QTest::newRow("most significant first") << QByteArray::fromHex("01000000") << "16777216";
    QTest::newRow("beyond 2^31") << QByteArray::fromHex("FFFFFFFF") << "4294967295";
}

void RulesTest::serialNumber()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(SerialNumberText(reinterpret_cast<const unsigned char*>(bytes.constData())), text);
}

void RulesTest::barGeometry_data()
{
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("height");
    // The rows fit a 100-pixel scale over 256 steps with the bottom at 174. For C0/20: (192 − 32)
    // × 100 / 256 = 62.5, which rounds to the even 62. The top is 174 − 192 × 100 / 256 = 174 − 75
    // = 99. Swapping high and low gives the same bar.
    QTest::newRow("62.5 rounds to even") << 0xC0 << 0x20 << 99 << 62;
    QTest::newRow("37.5 rounds to even") << 96 << 0 << 74 + 62 << 38;
    QTest::newRow("equal values") << 0x80 << 0x80 << 124 << 0;
    QTest::newRow("full scale") << 255 << 0 << 74 << 100;
    QTest::newRow("zero pair") << 0 << 0 << 174 << 0;
    QTest::newRow("high below low") << 0x20 << 0xC0 << 99 << 62;
}

void RulesTest::barGeometry()
{
    QFETCH(int, high);
    QFETCH(int, low);
    QFETCH(int, top);
    QFETCH(int, height);
    const BarGeometry bar = BarFor(high, low);
    QCOMPARE(bar.Top, top);
    QCOMPARE(bar.Height, height);
    // Each value as two upper-case hex digits, zero-padded.
    QCOMPARE(CalibrationHint(0xC0, 0x20), QStringLiteral("H:C0 L:20"));
    QCOMPARE(CalibrationHint(0, 0), QStringLiteral("H:00 L:00"));
}

void RulesTest::barPositions()
{
    // Column 1 is at 46 and each next column is 15 further on, so column 46 is at 46 + 15 × 45 =
    // 721. Columns 47 and 48 sit to the left at 16 and 31.
    QCOMPARE(BarLeft(47), 16);  // D
    QCOMPARE(BarLeft(48), 31);  // S
    QCOMPARE(BarLeft(1), 46);
    QCOMPARE(BarLeft(46), 46 + 15 * 45);
}

void RulesTest::temperature_data()
{
    QTest::addColumn<int>("whole");
    QTest::addColumn<int>("fraction");
    QTest::addColumn<QString>("text");
    // The fraction byte's top five bits count 32nds, shown to at most two decimals without
    // trailing zeros. 0x80 is 16/32 = 0.5, 0x08 is 1/32 = 0.03125, shown as 0.03, and 0xF8 is
    // 31/32 = 0.96875, shown as 0.97. The low three bits are dropped, so 0x07 adds nothing.
    QTest::newRow("half") << 0x1A << 0x80 << "26.5";
    QTest::newRow("one 32nd") << 0x1A << 0x08 << "26.03";
    QTest::newRow("whole") << 0x1A << 0x00 << "26";
    QTest::newRow("low bits ignored") << 0x1A << 0x07 << "26";
    QTest::newRow("largest") << 0xFF << 0xF8 << "255.97";
    QTest::newRow("three 32nds") << 0 << 0x18 << "0.09";
}

void RulesTest::temperature()
{
    QFETCH(int, whole);
    QFETCH(int, fraction);
    QFETCH(QString, text);
    QCOMPARE(ShowTemperature(static_cast<std::uint8_t>(whole), static_cast<std::uint8_t>(fraction)), text);
}

void RulesTest::cellColours_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("coloured");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("foreground");
    // Only sample cells get colours. The D and S columns (0 and 1), the header row 0 and blank
    // text get none. F0 is red on white, while EF stays white with black text.
    QTest::newRow("F0 saturated") << 1 << 2 << "F0" << true << QColor(Qt::red) << QColor(Qt::white);
    QTest::newRow("EF not") << 5 << 47 << "EF" << true << QColor(Qt::white) << QColor(Qt::black);
    QTest::newRow("D column") << 3 << 0 << "FF" << false << QColor() << QColor();
    QTest::newRow("S column") << 3 << 1 << "FF" << false << QColor() << QColor();
    QTest::newRow("header") << 0 << 5 << "FF" << false << QColor() << QColor();
    QTest::newRow("blank") << 3 << 5 << "  " << false << QColor() << QColor();
}

void RulesTest::cellColours()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(bool, coloured);
    const auto colours = SampleCellColours(row, column, text);
    QCOMPARE(colours.has_value(), coloured);
    // The colour columns are fetched only for coloured rows. The others hold invalid colours that
    // are never compared.
    if (coloured) {
        QFETCH(QColor, background);
        QFETCH(QColor, foreground);
        QCOMPARE(colours->Background, background);
        QCOMPARE(colours->Text, foreground);
    }
}

void RulesTest::gridHeaderAndHiddenRows()
{
    SampleGrid grid(15);
    grid.WriteHeader();
    // Cell() takes the column first. The header reads D, S, then 1 to 46 across columns 0 to 47.
    QCOMPARE(grid.Cell(0, 0), QStringLiteral("D"));
    QCOMPARE(grid.Cell(1, 0), QStringLiteral("S"));
    QCOMPARE(grid.Cell(2, 0), QStringLiteral("1"));
    QCOMPARE(grid.Cell(47, 0), QStringLiteral("46"));
    // One more than the count given: 15 + 1.
    QCOMPARE(grid.NewestRow(), 16);
    // Rows 15 and 16 exist but are not shown; row 14 is the last shown.
    QVERIFY(grid.isRowHidden(15 - 1));
    QVERIFY(grid.isRowHidden(16 - 1));
    QVERIFY(!grid.isRowHidden(14 - 1));
    // Out-of-range cells are ignored, not written.
    grid.SetCell(48, 1, QStringLiteral("X"));
    grid.SetCell(0, 17, QStringLiteral("X"));
    QCOMPARE(grid.Cell(0, 17), QString());
}

void RulesTest::gridRowMovement()
{
    SampleGrid grid(15);
    // Each cell holds "row:column", so any move shows where a cell came from.
    for (int row = 1; row <= 16; ++row)
        for (int column = 0; column < SampleGrid::ColumnCount; ++column)
            grid.SetCell(column, row, QStringLiteral("%1:%2").arg(row).arg(column));
    // Each row from 1 to 15 takes the contents of the row below it. The newest row keeps its old
    // text.
    grid.Re_Order_SZ(15);
    for (int row = 1; row <= 15; ++row)
        QCOMPARE(grid.Cell(7, row), QStringLiteral("%1:7").arg(row + 1));
    QCOMPARE(grid.Cell(47, 1), QStringLiteral("2:47"));
    QCOMPARE(grid.Cell(7, 16), QStringLiteral("16:7"));  // kept until overwritten

    // A sample written into the newest row is shown in row 14 two moves later.
    std::array<std::uint8_t, 48> sample{};
    for (std::size_t i = 0; i < sample.size(); ++i)
        sample[i] = static_cast<std::uint8_t>(i);
    sample[46] = 0xF1;
    sample[47] = 0x0A;
    grid.WriteSample(16, sample.data());
    QCOMPARE(grid.Cell(0, 16), QStringLiteral("F1"));
    QCOMPARE(grid.Cell(1, 16), QStringLiteral("0A"));
    QCOMPARE(grid.Cell(2, 16), QStringLiteral("00"));
    QCOMPARE(grid.Cell(47, 16), QStringLiteral("2D"));
    // Row 16 moves to 15, then to 14.
    grid.Re_Order_SZ(15);
    grid.Re_Order_SZ(15);
    QCOMPARE(grid.Cell(2, 14), QStringLiteral("00"));
    QCOMPARE(grid.Cell(0, 14), QStringLiteral("F1"));
}

void RulesTest::gridPaintsSampleCells()
{
    SampleGrid grid(15);
    grid.resize(678, 308);
    grid.WriteHeader();
    // Written to grid row 1, which is table row 0, the row item(0, column) reads below.
    grid.SetCell(2, 1, QStringLiteral("F0"));
    grid.SetCell(3, 1, QStringLiteral("EF"));
    grid.SetCell(0, 1, QStringLiteral("FF"));
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    const QImage image = grid.viewport()->grab().toImage();
    auto backgroundOf = [&](int column) {
        const QRect cell = grid.visualItemRect(grid.item(0, column));
        // Samples a pixel 3 in from the right and 2 up from the bottom, away from the text and the
        // grid lines.
        return QColor(image.pixel(cell.right() - 3, cell.bottom() - 2));
    };
    QCOMPARE(backgroundOf(2), QColor(Qt::red));
    QCOMPARE(backgroundOf(3), QColor(Qt::white));
    QVERIFY(backgroundOf(0) != QColor(Qt::red));

    // All fixed cells share one colour: the header row and the D and S cells.
    const QImage whole = grid.grab().toImage();
    auto wholeBackgroundOf = [&](const QPoint& topLeftOfCell) {
        // A point 20 right and 18 down, inside the cell.
        return QColor(whole.pixel(topLeftOfCell + QPoint(20, 18)));
    };
    const QPoint viewportOrigin = grid.viewport()->mapTo(&grid, QPoint(0, 0));
    const QPoint headerOrigin = grid.horizontalHeader()->mapTo(&grid, QPoint(0, 0));
    QCOMPARE(wholeBackgroundOf(viewportOrigin + grid.visualItemRect(grid.item(0, 0)).topLeft()), FixedCellColour());
    QCOMPARE(wholeBackgroundOf(headerOrigin + QPoint(grid.columnViewportPosition(0), 0)), FixedCellColour());
    QCOMPARE(wholeBackgroundOf(headerOrigin + QPoint(grid.columnViewportPosition(5), 0)), FixedCellColour());
}

void RulesTest::gridClicksIncludeHeader()
{
    // The header row belongs to the grid: a double click or a right click on
    // it counts like one on the samples.
    SampleGrid grid(15);
    grid.resize(678, 308);
    grid.WriteHeader();
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy doubleClicks(&grid, &SampleGrid::GridDoubleClicked);
    QSignalSpy rightPresses(&grid, &SampleGrid::GridRightPressed);
    // The same point is used in the header's viewport and in the cells' viewport. Each must raise
    // the signal once.
    QTest::mouseDClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(300, 10));
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, QPoint(300, 10));
    QCOMPARE(doubleClicks.count(), 2);
    QTest::mousePress(grid.horizontalHeader()->viewport(), Qt::RightButton, {}, QPoint(300, 10));
    QTest::mousePress(grid.viewport(), Qt::RightButton, {}, QPoint(300, 10));
    QCOMPARE(rightPresses.count(), 2);
}

void RulesTest::fullScreenRows()
{
    // Two screen heights and the row counts expected for them.
    QCOMPARE(FullScreenRowCount(768), 39);
    QCOMPARE(FullScreenRowCount(1080), 57);
}

QTEST_MAIN(RulesTest)
#include "tst_rules.moc"
