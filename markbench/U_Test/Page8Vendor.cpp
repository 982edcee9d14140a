// Page "編程模式". The rest of the vendor page comes with its own work.
#include "Page8Vendor.h"

#include <QDateTime>
#include <QLineEdit>
#include <QLocale>

QString Page8Vendor::Caption()
{
    return QStringLiteral("編程模式");
}

Page8Vendor::Page8Vendor(ReaderSession& session, QWidget* parent) : QWidget(parent), Session(session)
{
    setObjectName(QStringLiteral("TabSheet9"));
    Edit25 = new QLineEdit(this);
    Edit25->setObjectName(QStringLiteral("Edit25"));
    Edit25->setReadOnly(true);
    Edit25->setGeometry(16, 24, 180, 21);
}

void Page8Vendor::ShowTime(const QDateTime& now)
{
    Edit25->setText(QLocale::system().toString(now, QLocale::ShortFormat));
}
