// Which language the window speaks. The program's own texts are Traditional
// Chinese; a built-in translation replaces them when MARKBENCH_LANG or, when
// it is unset, the desktop's preferred languages ask for it.
#pragma once

#include <QString>
#include <QStringList>

// The language of the program's own texts; it needs no translation.
QString SourceUiLanguage();

// The source language or the translation that speaks the language of name
// ("en-US", "zh_TW", "C"); empty when there is none.
QString MatchUiLanguage(const QString& name, const QStringList& translations);

// setting: the value of MARKBENCH_LANG, empty when unset. uiLanguages: the
// desktop's languages, most preferred first ("en-US", "zh-TW", "C").
// translations: the languages a translation is built in for ("en").
// A setting that names Chinese or a built-in translation decides; any other
// setting is ignored. Otherwise the first desktop language that is Chinese,
// the C locale or one with a translation decides; a desktop with none of
// them gets Chinese. Returns SourceUiLanguage() or one of translations.
QString ChooseUiLanguage(const QString& setting, const QStringList& uiLanguages, const QStringList& translations);
