// Figures of the gray-level, curve and card-reading pages; each is measured
// in a process of its own (markdev keeps its connection for the process).
#pragma once

#include <QString>
#include <QStringList>

// The figures a run of MeasurePageFigure can take: "gray", "curves",
// "card-run". Prints "name: value" lines; 0 when measured.
inline const QStringList PageFigures = {QStringLiteral("gray"), QStringLiteral("curves"), QStringLiteral("card-run")};
int MeasurePageFigure(const QString& figure);
