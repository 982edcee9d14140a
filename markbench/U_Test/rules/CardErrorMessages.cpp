/*
 * Maps card-read failure codes 3 to 8 to translated messages under the CardErrorTexts context. Any
 * other code gives an empty string.
 */
#include "CardErrorMessages.h"

#include <QCoreApplication>

namespace {
// The translation context of the texts.
struct CardErrorTexts {
    Q_DECLARE_TR_FUNCTIONS(CardErrorTexts)
};
}  // namespace

QString CardErrorMessages(int code)
{
    switch (code) {
    case 3: return CardErrorTexts::tr("雙張錯!");
    case 4: return CardErrorTexts::tr("格式標誌錯!");
    case 5: return CardErrorTexts::tr("監測點線錯!");
    case 6: return CardErrorTexts::tr("參數錯!");
    case 7: return CardErrorTexts::tr("卡紙錯!");
    case 8: return CardErrorTexts::tr("通訊錯， 未聯機!");
    default: return {};
    }
}
