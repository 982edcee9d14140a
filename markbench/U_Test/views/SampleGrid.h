// The scrolling grid of live samples, shared by the main window (SZGrid) and
// the full-screen window.
//
// Rows are numbered as the operator sees them: row 0 is the header ("D", "S",
// "1" to "46"), rows 1 to ShownRows - 1 hold samples, and the two rows after
// them exist but are hidden; they hold the two newest samples. Column 0 is D,
// column 1 is S, column c (2 to 47) is channel c - 1. The header and the D and
// S columns stay in view while the rest scrolls.
#pragma once

#include <QTableWidget>

#include <cstdint>

class QTableView;

class SampleGrid : public QTableWidget {
    Q_OBJECT
public:
    static constexpr int ColumnCount = 48;
    static constexpr int FixedColumns = 2;

    SampleGrid(int shownRows, QWidget* parent = nullptr);

    int ShownRows() const { return Shown; }
    // Row number of the newest sample (the last hidden row).
    int NewestRow() const { return Shown + 1; }

    QString Cell(int column, int row) const;
    void SetCell(int column, int row, const QString& text);

    // Header row: "D", "S", "1" to "46".
    void WriteHeader();

    // Re_Order_SZ: for r = 1 to lastRow, row r + 1 is copied into row r.
    void Re_Order_SZ(int lastRow);

    // Writes a 48-byte sample (channels 01 to 46, D, S) into a row.
    void WriteSample(int row, const std::uint8_t* sample);

signals:
    void GridDoubleClicked();
    void GridRightPressed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

private:
    void UpdateFixedColumnsGeometry();

    int Shown;
    QTableView* FixedColumnsView;
};

// Row count of the full-screen grid on a screen of the given height.
int FullScreenRowCount(int screenHeight);
