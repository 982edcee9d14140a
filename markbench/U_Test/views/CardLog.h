// The result memo of the card-reading page. A run adds a line for every card,
// up to a thousand a second: the lines are collected and added together
// every few tens of milliseconds, so that the memo repaints once per batch
// instead of once per card.
#pragma once

#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>

class CardLog : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int FlushIntervalMs = 60;

    explicit CardLog(QWidget* parent = nullptr);

    // Adds a line at the end; it appears at the next flush.
    void AddLine(const QString& line);
    // Shows the collected lines now.
    void Flush();
    // Empties the memo and drops the lines not yet shown.
    void Clear();
    // Replaces the whole content.
    void SetLines(const QStringList& lines);

private:
    QStringList Pending;
    QTimer FlushTimer;
};
