/*
 * Batches lines into the memo: AddLine queues a line and arms a single-shot timer, so a burst of
 * lines is appended in one call.
 */
#include "CardLog.h"

CardLog::CardLog(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FlushTimer.setSingleShot(true);
    FlushTimer.setInterval(FlushIntervalMs);
    connect(&FlushTimer, &QTimer::timeout, this, &CardLog::Flush);
}

void CardLog::AddLine(const QString& line)
{
    Pending.append(line);
    // A running timer is not restarted, so a steady stream of lines cannot postpone the flush
    // forever.
    if (!FlushTimer.isActive())
        FlushTimer.start();
}

void CardLog::Flush()
{
    FlushTimer.stop();
    if (Pending.isEmpty())
        return;
    appendPlainText(Pending.join(QLatin1Char('\n')));
    Pending.clear();
}

void CardLog::Clear()
{
    FlushTimer.stop();
    Pending.clear();
    clear();
}

void CardLog::SetLines(const QStringList& lines)
{
    // Clearing first drops queued lines, so they cannot be appended after the new text.
    Clear();
    setPlainText(lines.join(QLatin1Char('\n')));
}
