// What messages share without knowing the message box: the caption of the
// plain message boxes (error texts and reply texts), and the icons a rule
// may ask for.
#pragma once

#include <QString>

QString PlainMessageCaption();

enum class MessageIcon { None, Information, Warning, Critical };
