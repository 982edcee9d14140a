/*
 * Picks the interface language. An explicit setting is tried first, then the desktop's languages
 * in order, and the source language zh_TW is the fallback. MatchUiLanguage compares only the
 * language part of each name, so the region never decides.
 */
#include "UiLanguage.h"

namespace {

// "en-US", "en_US" and "en" all speak "en".
QString LanguagePart(const QString& name)
{
    QString normal = name.trimmed();
    normal.replace(QLatin1Char('-'), QLatin1Char('_'));
    return normal.section(QLatin1Char('_'), 0, 0).toLower();
}

}  // namespace

QString MatchUiLanguage(const QString& name, const QStringList& translations)
{
    const QString trimmed = name.trimmed();
    // The C and POSIX locales get the source texts.
    if (trimmed == QLatin1String("C") || trimmed == QLatin1String("POSIX"))
        return SourceUiLanguage();
    const QString language = LanguagePart(trimmed);
    if (language.isEmpty())
        return {};
    // Every Chinese name, such as "zh_CN", gets the source texts, whatever its region.
    if (language == QLatin1String("zh"))
        return SourceUiLanguage();
    for (const QString& translation : translations)
        if (LanguagePart(translation) == language)
            return translation;
    return {};
}

QString SourceUiLanguage()
{
    return QStringLiteral("zh_TW");
}

QString ChooseUiLanguage(const QString& setting, const QStringList& uiLanguages, const QStringList& translations)
{
    if (const QString chosen = MatchUiLanguage(setting, translations); !chosen.isEmpty())
        return chosen;
    for (const QString& language : uiLanguages)
        if (const QString chosen = MatchUiLanguage(language, translations); !chosen.isEmpty())
            return chosen;
    return SourceUiLanguage();
}
