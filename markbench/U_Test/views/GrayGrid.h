// The gray-level grid (HDGrid), on the page and full screen: 47 rows, row 0
// with the line numbers and row r (1 to 46) with channel 47 - r, so channel
// 46 is at the top; column 0 with the channel numbers and column c with card
// line c. Row 0 and column 0 are the view's headers, so they stay in view
// while the cells scroll.
#pragma once

#include "GrayCellLook.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <vector>

class GrayGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int RowCount = 47;

    explicit GrayGridModel(QObject* parent = nullptr);

    // The grid's own numbering: rows 0 to 46, columns 0 to ColumnCount() - 1.
    int ColumnCount() const { return Columns; }
    void SetColumnCount(int columns);
    QString Cell(int column, int row) const;
    void SetCell(int column, int row, const QString& text);
    // The 46 levels of one card line (channels 01 to 46) into its column.
    void SetLine(int column, const unsigned char* levels);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString& At(int column, int row) { return Texts[static_cast<std::size_t>(column * RowCount + row)]; }
    const QString& At(int column, int row) const { return Texts[static_cast<std::size_t>(column * RowCount + row)]; }
    void CellChanged(int column, int row);

    int Columns = 0;
    std::vector<QString> Texts;  // column after column
};

class GrayGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int ColumnWidth = 20;

    GrayGrid(GrayGridStyle style, int rowHeight, QWidget* parent = nullptr);

    GrayGridModel& Model() { return Cells; }
    const GrayGridModel& Model() const { return Cells; }
    GrayGridStyle Style() const { return Look; }
    // Makes column 1, row 46 the current cell: the view moves to the bottom
    // left. A grid without card lines has no such cell and stays as it is.
    void MakeBottomLeftCurrent();

signals:
    void GridDoubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    GrayGridModel Cells;
    GrayGridStyle Look;
};
