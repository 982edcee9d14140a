// A small busy animation of the program's own: a magnifying glass that
// circles over a computer screen, as a search for something on the network.
// It runs exactly while it is shown, so showing it starts it and hiding it
// stops it. Assistive tools see it as an animation with a name.
#pragma once

#include <QWidget>

class QTimer;

class BusyAnimation : public QWidget {
    Q_OBJECT
public:
    static constexpr int Frames = 12;
    static constexpr int FrameMs = 100;

    explicit BusyAnimation(QWidget* parent = nullptr);

    bool Running() const;
    // The picture in view, 0 to Frames - 1.
    int Frame() const { return Current; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* Ticker = nullptr;
    int Current = 0;
};
