// A spin box whose text is used as the operator typed it.
//
// Commands are built from the text in the box, not from its value. A plain
// QSpinBox throws away a text below its minimum ("9" in a 10 to 255 box) as
// soon as the focus leaves it, for instance when the operator clicks the
// button that sends the command; this one keeps what was typed. The arrows
// and the keyboard steps still stay within the range.
#pragma once

#include <QSpinBox>

class TypedSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    using QSpinBox::QSpinBox;

    // The text as shown: as typed, or as last set.
    QString Text() const;
    // Shows a number, also one outside the range (a value read from the
    // reader is shown as it is).
    void SetNumber(int number);

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Runs the base class's handling, then puts back the text it replaced.
    template <typename BaseHandling>
    void KeepingText(BaseHandling base);
};
