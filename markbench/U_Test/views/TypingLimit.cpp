#include "TypingLimit.h"

#include <QLineEdit>

TypingLimit::TypingLimit(int limit, QLineEdit* edit) : QValidator(edit), Limit(limit), Edit(edit)
{
    ShownLength = Edit->text().size();
    // Called once a change has been taken, so validate() still sees the
    // length from before the change it judges.
    connect(Edit, &QLineEdit::textChanged, this, [this](const QString& text) { ShownLength = text.size(); });
    Edit->setValidator(this);
}

QValidator::State TypingLimit::validate(QString& input, int&) const
{
    if (Showing || input.size() <= Limit || input.size() < ShownLength)
        return Acceptable;
    return Invalid;
}

void TypingLimit::Show(const QString& text)
{
    // The line edit judges a program's text too, and takes any edit at all
    // after a text judged invalid: the program's text is taken as valid.
    Showing = true;
    Edit->setText(text);
    Showing = false;
}
