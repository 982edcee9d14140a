// The operator's input while a device command is under way.
//
// The window keeps handling its events while markdev works, so a page change,
// a stop button, a modal dialog or closing the window takes effect at once,
// even while the reader is silent. Input that could start another operation
// is held back instead and delivered, in its order, once no command is under
// way: markdev serves one command at a time, and an operation must not start
// in the middle of another one's command.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

// Mouse buttons, keys, wheel, shortcuts, context menus, touches, typed text:
// input that can set an operation going. Moves, hovering and focus changes
// are not.
bool IsOperatorInput(QEvent::Type type);

class CommandInputGate : public QObject {
    Q_OBJECT
public:
    // At most this many held events are kept; later ones are dropped (the
    // operator cannot have meant a thousand clicks on a busy window).
    static constexpr std::size_t HeldLimit = 256;

    ~CommandInputGate() override;

    // Input reaches the control, and what lies inside it, during a command
    // whenever passes() is true (always, when it is empty). For controls that
    // stop, pause or close and never start a device command in that state.
    void LetThrough(QWidget* control, std::function<bool()> passes = {});

    // A command has begun: from now on input is sorted.
    void Hold();
    // No command is under way any more: held input goes out again in order.
    void Release();
    bool Holding() const { return Active; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool PassesDuringCommand(QWidget* receiver) const;
    bool HoldsInputFor(const QObject* receiver) const;

    struct PassingControl {
        QPointer<QWidget> Control;
        std::function<bool()> Passes;
    };
    struct HeldEvent {
        QPointer<QObject> Receiver;
        std::unique_ptr<QEvent> Event;
    };
    std::vector<PassingControl> PassingControls;
    std::vector<HeldEvent> Held;
    QPointer<QWidget> PassedPress;  // the last press let through
    bool Active = false;
};
