// The rules of a card-reading run that need no reader: what a reply code of a
// card read means, the comparison of a card's string with the reference, and
// the rate shown after every card.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

struct CardReplyOutcome {
    QString Message;  // empty: nothing is shown
    bool EndsRun = false;
};

// What the reply code of "R/" (not "OK", not "16") leads to. stopOnError is
// the state of "錯誤停機"; loopMode picks the loop-reading mode's wording.
// code is -1 for a reply that is no decimal number: the run ends with a
// message naming the reply.
CardReplyOutcome ReplyCodeOutcome(int code, const QByteArray& reply, bool stopOnError, bool loopMode);

struct ComparisonResult {
    QString Text;        // the mismatch text, shown when not blank
    int Mismatches = 0;  // one motor stop is sent for each
};

// Compares the received string with the reference, position by position over
// the length of the received text without its surrounding blanks. A position
// past the reference's end is a mismatch, shown with a space as the reference
// character.
ComparisonResult CompareWithReference(const QString& reference, const QByteArray& received);

// Cards per second of one card that took the given time, as "0.00".
QString CardRateText(std::int64_t elapsedNanoseconds);
