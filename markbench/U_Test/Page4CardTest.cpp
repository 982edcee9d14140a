/*
 * Card-test page: a named widget that keeps the reader session, a read-card count and a comparison
 * text, both of which callers reset.
 */
#include "Page4CardTest.h"

QString Page4CardTest::Caption()
{
    return QStringLiteral(" 綜合測試 ");
}

Page4CardTest::Page4CardTest(ReaderSession& session, QWidget* parent) : QWidget(parent), Session(session)
{
    setObjectName(QStringLiteral("TabSheet5"));
}

void Page4CardTest::ResetCardCount()
{
    TotalCardCount = 0;
}

void Page4CardTest::ClearCompareReference()
{
    CompareReference.clear();
}
