#include "CommandInputGate.h"

#include <QApplication>
#include <QTabBar>
#include <QWidget>

#include <algorithm>

bool IsOperatorInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

CommandInputGate::~CommandInputGate()
{
    if (Active && qApp != nullptr)
        qApp->removeEventFilter(this);
}

void CommandInputGate::LetThrough(QWidget* control, std::function<bool()> passes)
{
    // Entries of controls that are gone are dropped as new ones come.
    PassingControls.erase(std::remove_if(PassingControls.begin(), PassingControls.end(),
                                         [](const PassingControl& entry) { return entry.Control.isNull(); }),
                          PassingControls.end());
    PassingControls.push_back({control, std::move(passes)});
}

void CommandInputGate::Hold()
{
    if (Active || qApp == nullptr)
        return;
    Active = true;
    qApp->installEventFilter(this);
}

void CommandInputGate::Release()
{
    if (!Active)
        return;
    Active = false;
    PassedPress = nullptr;
    qApp->removeEventFilter(this);
    // Posted, not sent: they reach their receivers when the window next
    // handles its events, the way they would have without a command.
    std::vector<HeldEvent> held;
    held.swap(Held);
    for (HeldEvent& entry : held)
        if (!entry.Receiver.isNull())
            QCoreApplication::postEvent(entry.Receiver.data(), entry.Event.release());
}

bool CommandInputGate::PassesDuringCommand(QWidget* receiver) const
{
    // A modal dialog (a message, the full-screen view) is what the operator
    // must answer or close; holding its input would leave it open for good.
    if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && receiver->window() == modal)
        return true;
    for (QWidget* widget = receiver; widget != nullptr; widget = widget->parentWidget()) {
        if (qobject_cast<QTabBar*>(widget) != nullptr)
            return true;  // a page change
        for (const PassingControl& entry : PassingControls)
            if (entry.Control == widget && (!entry.Passes || entry.Passes()))
                return true;
    }
    return false;
}

bool CommandInputGate::HoldsInputFor(const QObject* receiver) const
{
    return std::any_of(Held.begin(), Held.end(), [receiver](const HeldEvent& entry) { return entry.Receiver == receiver; });
}

bool CommandInputGate::eventFilter(QObject* watched, QEvent* event)
{
    // Window-system input first reaches the window's handle and then the
    // widget it is meant for; it is sorted at the widget.
    if (!Active || !IsOperatorInput(event->type()) || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* receiver = static_cast<QWidget*>(watched);
    // A button's release goes where its press went, so that no button is
    // left pressed when the state of a control changes between the two.
    bool passes = PassesDuringCommand(receiver);
    if (event->type() == QEvent::MouseButtonRelease && receiver == PassedPress)
        passes = true;
    else if (event->type() == QEvent::MouseButtonRelease && HoldsInputFor(receiver))
        passes = false;
    if (passes) {
        if (event->type() == QEvent::MouseButtonPress)
            PassedPress = receiver;
        else if (event->type() == QEvent::MouseButtonRelease)
            PassedPress = nullptr;
        return QObject::eventFilter(watched, event);
    }
    if (Held.size() < HeldLimit)
        Held.push_back({receiver, std::unique_ptr<QEvent>(event->clone())});
    // Taken: the widget gets it later, and it must not travel to the parents.
    event->accept();
    return true;
}
