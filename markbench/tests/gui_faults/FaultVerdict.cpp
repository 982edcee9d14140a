#include "FaultVerdict.h"

QString OutcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Success: return QStringLiteral("ok");
    case Outcome::FailureText: return QStringLiteral("fail");
    case Outcome::Silent: return QStringLiteral("silent");
    case Outcome::NotObservable: return QStringLiteral("n/a");
    case Outcome::Wrong: return QStringLiteral("WRONG");
    }
    return {};
}

Verdict Judge(const Observation& before, const Observation& run, const Observation& faultless, bool observable)
{
    Verdict verdict;

    QStringList newTexts;
    for (const QString& text : run.Messages)
        if (!faultless.Messages.contains(text))
            newTexts.append(text);
    if (!run.Report.isEmpty() && run.Report != faultless.Report)
        newTexts.append(run.Report);

    if (!newTexts.isEmpty()) {
        verdict.What = Outcome::FailureText;
        verdict.FailureText = newTexts.front();
    } else if (!observable) {
        verdict.What = Outcome::NotObservable;
    } else if (run.Result == faultless.Result && run.Messages == faultless.Messages) {
        verdict.What = Outcome::Success;
    } else if (run.Result == before.Result) {
        // No failure text, and nothing shown either: the faultless run's
        // confirmation (if any) is missing, and no result claims success.
        verdict.What = Outcome::Silent;
    } else {
        verdict.What = Outcome::Wrong;
    }

    // A control is stuck when the operation left it disabled although it
    // was enabled before and a faultless run leaves it enabled, or left its
    // button with a caption (a running state) that neither shows. Controls
    // left enabled can be used: not stuck.
    for (auto control = run.Controls.cbegin(); control != run.Controls.cend(); ++control) {
        const QString now = control.value();
        const QString was = before.Controls.value(control.key());
        const QString faultlessNow = faultless.Controls.value(control.key());
        const auto enabled = [](const QString& state) { return state.startsWith(QStringLiteral("enabled")); };
        const auto caption = [](const QString& state) { return state.section(QLatin1Char(' '), 1); };
        const bool disabledAnew = !enabled(now) && enabled(was) && enabled(faultlessNow);
        const bool newCaption = caption(now) != caption(was) && caption(now) != caption(faultlessNow);
        if (!disabledAnew && !newCaption)
            continue;
        verdict.ControlsIdle = false;
        verdict.StuckControls += control.key() + QLatin1Char('=') + control.value() + QLatin1Char(' ');
    }
    if (!run.Busy.isEmpty()) {
        verdict.ControlsIdle = false;
        verdict.StuckControls += run.Busy.join(QLatin1Char(' '));
    }

    // A file is absent, or whole and right: as the faultless run wrote it.
    for (auto file = run.Files.cbegin(); file != run.Files.cend(); ++file) {
        if (file.value() == QStringLiteral("absent") || file.value() == faultless.Files.value(file.key()))
            continue;
        verdict.FilesRight = false;
        verdict.WrongFiles += file.key() + QLatin1Char(' ');
    }
    return verdict;
}

bool SameOutcome(const Observation& run, const Observation& faultless)
{
    return run.Messages == faultless.Messages && run.Result == faultless.Result && run.Report == faultless.Report;
}
