/*
 * Lets QSpinBox handle focus loss, showing and Enter as usual, then puts back the text those steps
 * replaced. The typed text survives this way, while the arrows still keep the value within range.
 */
#include "TypedSpinEdit.h"

#include <QKeyEvent>
#include <QLineEdit>

QString TypedSpinEdit::Text() const
{
    return lineEdit()->text();
}

void TypedSpinEdit::SetNumber(int number)
{
    // setValue clamps: 300 in a 10 to 255 box sets the value 255, and the lines below show "300"
    // again.
    setValue(number);
    const QString text = QString::number(number);
    if (lineEdit()->text() != text)
        lineEdit()->setText(text);
}

template <typename BaseHandling>
void TypedSpinEdit::KeepingText(BaseHandling base)
{
    const QString shown = lineEdit()->text();
    base();
    if (lineEdit()->text() != shown)
        lineEdit()->setText(shown);
}

void TypedSpinEdit::focusOutEvent(QFocusEvent* event)
{
    KeepingText([&] { QSpinBox::focusOutEvent(event); });
}

void TypedSpinEdit::showEvent(QShowEvent* event)
{
    KeepingText([&] { QSpinBox::showEvent(event); });
}

void TypedSpinEdit::keyPressEvent(QKeyEvent* event)
{
    // Enter takes the text over as a value; everything else edits or steps.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        KeepingText([&] { QSpinBox::keyPressEvent(event); });
    else
        QSpinBox::keyPressEvent(event);
}
