// The picture of a link for the groups of the page "連線測試": the desktop's
// icon for it when the icon theme has one, otherwise one drawn here.
#pragma once

#include <QIcon>

class QPalette;

enum class LinkKind { Serial, Usb, Network };

QIcon LinkIcon(LinkKind kind, const QPalette& colours);

// The drawn picture alone, side pixels square.
QPixmap DrawnLinkPicture(LinkKind kind, const QPalette& colours, int side);
