// The window's language at start-up: the translations built into the
// program (":/i18n/markbench_<language>.qm") and the one installed.
#pragma once

#include <QString>
#include <QStringList>

// The languages a translation is built in for, such as "en".
QStringList BuiltInTranslations();

// The language MARKBENCH_LANG and the desktop ask for (see ChooseUiLanguage).
// An unknown MARKBENCH_LANG is reported on standard error and ignored.
QString LanguageFromEnvironment();

// Makes the application speak the language from now on: the translation
// installed before is removed, and the language's own is installed (with
// Qt's translation of its dialogs when Qt ships one). The source language
// installs nothing. False when the language has no built-in translation;
// the program's own texts are shown then.
bool InstallTranslation(const QString& language);
