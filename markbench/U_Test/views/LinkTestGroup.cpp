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
    // Every start counts from 0. A start that comes while the stopped loop
    // has not yet seen its stop (both clicks handled in the same message
    // processing) lets that loop go on as the new run: one loop at a time.
    Current = {};
    ++Starts;
    if (!Looping)
        Run();
}

void LinkTestGroup::Run()
{
    Looping = true;
    // Probes follow each other without a pause, far faster than an eye can
    // read: the counters are shown at most every ShowIntervalMs, and exactly
    // when the loop ends.
    QElapsedTimer sinceShown;
    while (Button->text() == RunningCaption()) {
        const quint64 run = Starts;
        const QList<QByteArray> replies = Probe();
        // Replies to probes sent before a restart belong to the run that
        // was stopped.
        for (const QByteArray& reply : run == Starts ? replies : QList<QByteArray>()) {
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
