// The window's clock: TimeTB writes the PC's date and time into Edit25 every
// 500 ms from start-up on. The rest of the vendor page comes with its own work.
#include "TForm1.h"

#include <QDateTime>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>

QWidget* TForm1::BuildVendorPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet9"));
    Edit25 = new QLineEdit(page);
    Edit25->setObjectName(QStringLiteral("Edit25"));
    Edit25->setReadOnly(true);
    Edit25->setGeometry(16, 24, 180, 21);

    TimeTB = new QTimer(this);
    TimeTB->setObjectName(QStringLiteral("TimeTB"));
    TimeTB->setInterval(500);
    connect(TimeTB, &QTimer::timeout, this, &TForm1::TimeTBTimer);
    TimeTB->start();
    return page;
}

void TForm1::TimeTBTimer()
{
    Edit25->setText(QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
}
