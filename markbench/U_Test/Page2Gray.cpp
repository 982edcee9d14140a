/*
 * Gray-level test page: a named, empty widget that holds a reader-session reference.
 */
#include "Page2Gray.h"

QString Page2Gray::Caption()
{
    return QStringLiteral("灰度測試");
}

Page2Gray::Page2Gray(ReaderSession& session, QWidget* parent) : QWidget(parent), Session(session)
{
    setObjectName(QStringLiteral("TabSheet3"));
}
