/*
 * Hardware test page: a named, empty widget that keeps a reference to the reader session.
 */
#include "Page6HardwareTest.h"

QString Page6HardwareTest::Caption()
{
    return QStringLiteral("硬體測試");
}

Page6HardwareTest::Page6HardwareTest(ReaderSession& session, QWidget* parent) : QWidget(parent), Session(session)
{
    setObjectName(QStringLiteral("TabSheet7"));
}
