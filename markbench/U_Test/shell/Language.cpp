/*
 * Finds the translations built into the program's resources, picks a language from MARKBENCH_LANG
 * and the desktop, and swaps the installed translators. The program's translator and Qt's own are
 * kept in two guarded pointers. InstallTranslation deletes both before installing new ones, so
 * calling it again replaces the language instead of stacking translators. Each translator is
 * parented to the application.
 */
#include "Language.h"

#include "UiLanguage.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <cstdio>

namespace {

const QString TranslationFolder = QStringLiteral(":/i18n");
const QString TranslationPrefix = QStringLiteral("markbench_");

// The translators installed now, the program's and Qt's own; both belong
// to the application.
QPointer<QTranslator> Program;
QPointer<QTranslator> QtOwn;

void Remove(QPointer<QTranslator>& translator)
{
    delete translator.data();  // a deleted translator is uninstalled
    translator.clear();
}

// Installs the translation file into the application; nothing when it does
// not load.
QTranslator* Install(const QString& file, const QString& folder)
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    // A file that loads but cannot be installed is deleted too, so no unused translator stays
    // parented to the application.
    if (translator->load(file, folder) && QCoreApplication::installTranslator(translator))
        return translator;
    delete translator;
    return nullptr;
}

}  // namespace

QStringList BuiltInTranslations()
{
    QStringList languages;
    // Each file name loses its prefix and its ".qm": "markbench_en.qm" becomes "en".
    for (const QString& file : QDir(TranslationFolder).entryList({TranslationPrefix + QStringLiteral("*.qm")}))
        languages << file.mid(TranslationPrefix.size()).chopped(3);
    return languages;
}

QString LanguageFromEnvironment()
{
    const QString setting = qEnvironmentVariable("MARKBENCH_LANG");
    const QStringList translations = BuiltInTranslations();
    // Only a non-blank setting that matches no translation is reported; a blank one silently
    // defers to the desktop's languages.
    if (!setting.trimmed().isEmpty() && MatchUiLanguage(setting, translations).isEmpty())
        std::fprintf(stderr, "markbench: MARKBENCH_LANG=%s is not known (%s %s); ignored\n", qPrintable(setting),
                     qPrintable(SourceUiLanguage()), qPrintable(translations.join(QLatin1Char(' '))));
    return ChooseUiLanguage(setting, QLocale::system().uiLanguages(), translations);
}

bool InstallTranslation(const QString& language)
{
    Remove(Program);
    Remove(QtOwn);
    // Both translators were removed above, so the source language's texts show through.
    if (language == SourceUiLanguage())
        return true;
    Program = Install(TranslationPrefix + language, TranslationFolder);
    if (Program.isNull())
        return false;
    // A missing Qt translation leaves QtOwn null but still counts as success: only the program's
    // own file decides the result.
    QtOwn = Install(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    return true;
}
