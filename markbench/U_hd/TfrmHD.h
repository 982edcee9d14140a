// The gray-level grid on the whole screen: a copy of the page's grid with
// taller rows, where values from 10 on are already red in the check columns.
// A double click closes it.
#pragma once

#include <QDialog>

class GrayGrid;

class TfrmHD : public QDialog {
    Q_OBJECT
public:
    // Takes the page grid's size at once and its texts when shown.
    TfrmHD(const GrayGrid& source, QWidget* parent);

    GrayGrid* HDGrid = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    const GrayGrid& Source;
};
