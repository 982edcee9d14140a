// The window's answer times while its long operations run, each operation in
// a process of its own (markdev keeps its connection for the process).
#pragma once

#include <QString>
#include <QStringList>

// The operations a run of MeasureLatency can take. "silent_wait" is a
// command to a reader that has fallen silent; it gives only an input figure.
inline const QStringList LatencyOperations = {
    QStringLiteral("card_run"),   QStringLiteral("fw_write_paced"), QStringLiteral("link_test"),
    QStringLiteral("curve_read"), QStringLiteral("gray_read"),      QStringLiteral("acquisition_full_screen"),
    QStringLiteral("silent_wait")};

// Prints, for the operation,
//   gui_latency_<operation>_p99_ms   lateness of a timer due every 5 ms
//   gui_latency_<operation>_max_ms   (99th percentile and worst)
//   gui_input_latency_<operation>_ms a click from outside during the
//                                    operation, until it took effect
// and, for fw_write_paced, the paced write figures. 0 when measured.
int MeasureLatency(const QString& operation);
