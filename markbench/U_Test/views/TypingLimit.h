// A length limit on what the operator types into a line edit, as an edit
// control's own text limit works: typing, pasting and dropping cannot make
// the text longer than the limit, while a text the program shows stays
// whole. QLineEdit's maximum length cuts a program's text too, so a number
// one digit longer than the limit would lose its last digit.
#pragma once

#include <QValidator>

class QLineEdit;

class TypingLimit : public QValidator {
    Q_OBJECT
public:
    // Becomes edit's validator.
    TypingLimit(int limit, QLineEdit* edit);

    // An edit that keeps the text within the limit, or shortens it, is taken;
    // one that makes a text longer than the limit, or keeps it too long, is
    // dropped.
    State validate(QString& input, int& position) const override;

    // Shows text in the edit whole, however long.
    void Show(const QString& text);

private:
    int Limit;
    QLineEdit* Edit;
    qsizetype ShownLength = 0;
    bool Showing = false;
};
