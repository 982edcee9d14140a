/*
 * Decides how a card-read reply code is reported and whether the run stops. Compares received card
 * data with a reference text character by character. Turns the elapsed time into a
 * cards-per-second rate.
 */
#include "CardRunRules.h"

#include "CardErrorMessages.h"
#include "ReplyText.h"

#include <QCoreApplication>

namespace {

// The translation context of the texts.
struct CardRunTexts {
    Q_DECLARE_TR_FUNCTIONS(CardRunTexts)
};

QString LoopModeMessage(int code)
{
    switch (code) {
    case 3: return CardRunTexts::tr("雙張錯!");
    case 4: return CardRunTexts::tr("格式標志錯!");
    case 5: return CardRunTexts::tr("監測點線錯!");
    case 6: return CardRunTexts::tr("命令參數錯!");
    case 7: return CardRunTexts::tr("卡紙同步錯!");
    case 8: return CardRunTexts::tr("通訊錯，未聯機，請檢查串口線及電源線!");
    default: return {};
    }
}

}  // namespace

// Codes -1, 1, 2 and 8 always stop the run. Codes 3 to 7 stop it only when stopOnError is set.
// Loop mode uses its own texts. Any other code gives a default-constructed outcome.
CardReplyOutcome ReplyCodeOutcome(int code, const QByteArray& reply, bool stopOnError, bool loopMode)
{
    switch (code) {
    case -1: return {CardRunTexts::tr("讀卡回覆無效: %1").arg(TrimmedText(reply)), true};
    case 1: return {CardRunTexts::tr("未傳送格式文件!"), true};
    case 2: return {CardRunTexts::tr("數據溢出!"), true};
    case 3:
    case 4:
    case 5:
    case 6:
    case 7: return {loopMode ? LoopModeMessage(code) : CardErrorMessages(code), stopOnError};
    case 8: return {loopMode ? LoopModeMessage(code) : CardErrorMessages(code), true};
    default: return {};
    }
}

ComparisonResult CompareWithReference(const QString& reference, const QByteArray& received)
{
    ComparisonResult result;
    const qsizetype length = TrimmedText(received).size();
    for (qsizetype i = 0; i < length; ++i) {
        // Where the reference is shorter than the received text, the missing characters count as
        // spaces.
        const QChar expected = i < reference.size() ? reference[i] : QLatin1Char(' ');
        const QChar got = QLatin1Char(received[i]);
        if (expected == got)
            continue;
        // For example, position 7 with 'A' expected and 'B' received adds "  7[A,B] ". A CR LF
        // follows every fifth mismatch.
        result.Text += PadLeft(QString::number(i + 1), QLatin1Char(' '), 3) + QLatin1Char('[') + expected
                       + QLatin1Char(',') + got + QStringLiteral("] ");
        if (++result.Mismatches % 5 == 0)
            result.Text += QStringLiteral("\r\n");
    }
    return result;
}

QString CardRateText(std::int64_t elapsedNanoseconds)
{
    // A nanosecond clock: no card takes no time at all.
    const double seconds = static_cast<double>(elapsedNanoseconds > 0 ? elapsedNanoseconds : 1) / 1e9;
    return QString::number(1.0 / seconds, 'f', 2);
}
