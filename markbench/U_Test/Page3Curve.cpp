/*
 * Curve acquisition page: a named, empty widget that holds a reader-session reference.
 */
#include "Page3Curve.h"

QString Page3Curve::Caption()
{
    return QStringLiteral("曲線採集");
}

Page3Curve::Page3Curve(ReaderSession& session, QWidget* parent) : QWidget(parent), Session(session)
{
    setObjectName(QStringLiteral("TabSheet4"));
}
