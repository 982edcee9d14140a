// The message box's icon for the icon a rule asked for.
#pragma once

#include "PlainMessage.h"

#include <QMessageBox>

inline QMessageBox::Icon MessageBoxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Critical: return QMessageBox::Critical;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}
