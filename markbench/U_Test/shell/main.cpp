/*
 * Starts the program: sets up the application and its translation, lets only one instance per user
 * run through a lock file, then shows the main window over the default markdev candidates and runs
 * the event loop.
 */
#include "Language.h"
#include "TForm1.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("markbench"));
    InstallTranslation(LanguageFromEnvironment());

    // One instance per user: a second start ends at once, silently.
    QLockFile instance(QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
                           .filePath(QStringLiteral("irgendwaseinmaliges.lock")));
    // A timeout of 0 does not wait for the holder; the lock stays held until instance is destroyed
    // when main returns.
    if (!instance.tryLock(0))
        return 0;

    TForm1 form(DefaultMarkdevCandidates());
    form.show();
    return application.exec();
}
