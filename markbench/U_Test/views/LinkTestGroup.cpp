#include "LinkTestGroup.h"

#include "ReplyText.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

namespace {
QString IdleCaption() { return LinkTestGroup::tr("開始測試"); }
QString RunningCaption() { return LinkTestGroup::tr("停止測試"); }
}

LinkTestGroup::LinkTestGroup(QPushButton* button, QLineEdit* sent, QLineEdit* answered, QLineEdit* failed,
                             std::function<QList<QByteArray>()> probe, std::function<void()> pump,
                             QObject* parent)
    : QObject(parent), Button(button), SentEdit(sent), AnsweredEdit(answered), FailedEdit(failed),
      Probe(std::move(probe)), Pump(std::move(pump))
{
    connect(Button, &QPushButton::clicked, this, &LinkTestGroup::Click);
}

void LinkTestGroup::Click()
{
    // The caption is the state: the running loop sees it change at its next
    // check and ends.
    if (Button->text() != IdleCaption()) {
        Button->setText(IdleCaption());
        return;
    }
    Button->setText(RunningCaption());
    // A click that restarts the test while the old loop still unwinds (both
    // within the same message processing) leaves that loop running.
    if (!Looping)
        Run();
}

void LinkTestGroup::Run()
{
    Looping = true;
    Current = {};
    // Probes follow each other without a pause, far faster than an eye can
    // read: the counters are shown at most every ShowIntervalMs, and exactly
    // when the loop ends.
    QElapsedTimer sinceShown;
    while (Button->text() == RunningCaption()) {
        for (const QByteArray& reply : Probe()) {
            ++Current.Sent;
            if (TrimmedText(reply) == QStringLiteral("U"))
                ++Current.Answered;
            else
                ++Current.Failed;
        }
        if (!sinceShown.isValid() || sinceShown.hasExpired(ShowIntervalMs)) {
            Show();
            sinceShown.start();
        }
        Pump();
    }
    Show();
    Looping = false;
}

void LinkTestGroup::Show()
{
    // An edit keeps its old text until its counter first changes.
    SentEdit->setText(QString::number(Current.Sent));
    if (Current.Answered > 0)
        AnsweredEdit->setText(QString::number(Current.Answered));
    if (Current.Failed > 0)
        FailedEdit->setText(QString::number(Current.Failed));
}
