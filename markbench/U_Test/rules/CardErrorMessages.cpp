#include "CardErrorMessages.h"

QString CardErrorMessages(int code)
{
    switch (code) {
    case 3: return QStringLiteral("雙張錯!");
    case 4: return QStringLiteral("格式標誌錯!");
    case 5: return QStringLiteral("監測點線錯!");
    case 6: return QStringLiteral("參數錯!");
    case 7: return QStringLiteral("卡紙錯!");
    case 8: return QStringLiteral("通訊錯， 未聯機!");
    default: return {};
    }
}
