// The progress bar during a download.
#pragma once

#include <QtGlobal>

#include <optional>

class QProgressBar;

// count * 100 / total per cent, integer division, at most 100; no value when
// the server announced no total (the bar then shows that it is busy).
std::optional<int> DownloadPercent(qint64 count, qint64 total);

// Shows count against total: a percentage, or a busy bar without a total.
void ShowDownloadProgress(QProgressBar& bar, qint64 count, qint64 total);
