/*
 * Turns received bytes and the announced total into a clamped percentage on a progress bar, or a
 * busy bar when there is no total.
 */
#include "DownloadProgress.h"

#include <QProgressBar>

std::optional<int> DownloadPercent(qint64 count, qint64 total)
{
    if (total <= 0)
        return std::nullopt;
    if (count <= 0)
        return 0;
    if (count >= total)
        return 100;
    // For example, 1500 of 4000 bytes gives 150000 / 4000 = 37.
    return static_cast<int>(count * 100 / total);
}

void ShowDownloadProgress(QProgressBar& bar, qint64 count, qint64 total)
{
    const std::optional<int> percent = DownloadPercent(count, total);
    if (!percent) {
        bar.setRange(0, 0);  // a busy bar
        return;
    }
    bar.setRange(0, 100);
    bar.setValue(*percent);
}
