// Figures of the gray-level, curve and card-reading pages; each is measured
// in a process of its own (markdev keeps its connection for the process).
#pragma once

#include "TestEnvironment.h"

#include <QString>
#include <QStringList>

class QTemporaryDir;

// The figures a run of MeasurePageFigure can take: "gray", "curves",
// "card-run". Prints "name: value" lines; 0 when measured.
inline const QStringList PageFigures = {QStringLiteral("gray"), QStringLiteral("curves"), QStringLiteral("card-run")};
int MeasurePageFigure(const QString& figure);

// A reader with the deck (none when empty) and a started window on it that
// has shown no message and records no commands; false when either failed
// (the reason is on standard error).
bool StartReader(Omrsim& reader, QTemporaryDir& folder, const QByteArray& deck, RecordingWorkbench& bench,
                 Omrsim::Link link = Omrsim::Link::Usb, const QStringList& readerArguments = {});

// A deck whose 48 channels give smooth curves of 8192 samples, a different
// one on every channel.
QByteArray CurveDeck();
