// The card-format text of the card-reading page: its default content and the
// short review of a format that the page shows before a run.
#pragma once

#include <QString>
#include <QStringList>

// The format the page starts with, one statement per line in double quotes.
QStringList DefaultCardFormat();

// The review lines of a format text (CheckFormatFile). chosenFile is the path
// of the format file last imported, empty while none was. An unreadable field
// of a T, L or M line gives no lines at all.
QStringList FormatReview(const QString& formatText, const QString& chosenFile);
