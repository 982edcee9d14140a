// How one run of the window's fault campaign is judged against the same
// operation on a faultless reader.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// What the window showed after an operation.
struct Observation {
    QStringList Messages;        // message boxes, in order
    QString Result;              // what the page shows as the result
    QString Report;              // a failure shown other than in a message box
    QMap<QString, QString> Controls;  // each control: "enabled" or "disabled", and a button's caption
    QStringList Busy;            // busy cursor, running loops, open windows
    QMap<QString, QString> Files;     // digest of each file written, "absent" when none
};

enum class Outcome {
    Success,        // as on a faultless reader
    FailureText,    // the page showed a failure text the faultless run did not
    Silent,         // nothing shown, and no result either (what the page does by design)
    NotObservable,  // the page shows nothing either way
    Wrong,          // a result other than the faultless one, with no failure text
};

QString OutcomeName(Outcome outcome);

struct Verdict {
    Outcome What = Outcome::Success;
    QString FailureText;  // the first text the faultless run did not show
    bool ControlsIdle = true;
    QString StuckControls;
    bool FilesRight = true;
    QString WrongFiles;
};

// before: the window just before the operation; run: after it under the
// fault; faultless: after it on a faultless reader. observable: the page
// shows what happened.
Verdict Judge(const Observation& before, const Observation& run, const Observation& faultless, bool observable);

// The "next operation works" check: the same messages, result and report as
// on a faultless reader.
bool SameOutcome(const Observation& run, const Observation& faultless);
