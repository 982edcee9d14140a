// The curves on the whole screen: a chart holding a copy of every series of
// the page's chart, colours and labels included. A double click closes it.
#pragma once

#include <QDialog>

class CurveChart;

class TfrmQX : public QDialog {
    Q_OBJECT
public:
    TfrmQX(const CurveChart& source, QWidget* parent);

    CurveChart* Chart1 = nullptr;
};
