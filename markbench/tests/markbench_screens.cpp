// Writes a PNG of each built page of the workbench, and of the full-screen
// view, into the folder given as the argument. Run it with markdev pointed
// at a reader (scripts/screenshots starts a virtual one); message boxes are
// printed on standard error instead of shown.
#include "Language.h"
#include "SampleGrid.h"
#include "TFrmSZ.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // The language MARKBENCH_LANG or the desktop asks for, as the program does.
    InstallTranslation(LanguageFromEnvironment());
    if (application.arguments().size() != 2) {
        std::fprintf(stderr, "usage: markbench_screens <output folder>\n");
        return 2;
    }
    const QDir output(application.arguments().at(1));
    QDir().mkpath(output.path());

    RecordingWorkbench bench(DefaultMarkdevCandidates() << MarkdevPath());
    bench.Form->Session.Hooks.ShowMessage = [](const QString& text, const QString& caption, QMessageBox::Icon) {
        std::fprintf(stderr, "message: %s (%s)\n", qPrintable(text), qPrintable(caption));
    };
    if (!bench.Start())
        return 1;
    auto save = [&](QWidget* widget, const QString& name) {
        const QString path = output.filePath(name);
        if (!widget->grab().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return false;
        }
        std::printf("%s\n", qPrintable(path));
        return true;
    };

    auto* pages = bench.Find<QTabWidget>("RzPageControl1");
    pages->setCurrentIndex(0);
    bench.Find<QPushButton>("RzButton1")->click();
    QTest::qWait(200);
    if (!save(bench.Form.get(), QStringLiteral("page0-calibration.png")))
        return 1;

    pages->setCurrentIndex(1);
    bench.Find<QPushButton>("CJszButten")->click();
    QTest::qWait(2500);
    if (!save(bench.Form.get(), QStringLiteral("page1-acquisition.png")))
        return 1;

    if (bench.Page<Page1Acquisition>()->SZTimer->isActive()) {
        QTest::mouseDClick(bench.Find<SampleGrid>("SZGrid")->viewport(), Qt::LeftButton);
        if (auto* fullScreen = bench.Form->findChild<TFrmSZ*>()) {
            QTest::qWait(2500);
            save(fullScreen, QStringLiteral("fullscreen-acquisition.png"));
            fullScreen->accept();
            QTest::qWait(100);
        }
    }
    pages->setCurrentIndex(2);
    bench.Find<QPushButton>("RzButton13")->click();
    if (!save(bench.Form.get(), QStringLiteral("page2-gray.png")))
        return 1;

    pages->setCurrentIndex(3);
    bench.Find<QPushButton>("RzButton8")->click();
    bench.Find<QComboBox>("RzComboBox3")->setCurrentText(QStringLiteral("05"));
    bench.Find<QPushButton>("RzButton18")->click();
    QTest::qWait(200);
    if (!save(bench.Form.get(), QStringLiteral("page3-curves.png")))
        return 1;

    // A continuous run of a few cards, ended as the operator would.
    pages->setCurrentIndex(4);
    auto* continuous = bench.Find<QCheckBox>("RzCheckBox14");
    QTimer::singleShot(300, continuous, [continuous] { continuous->setChecked(false); });
    bench.Find<QPushButton>("RzButton9")->click();
    if (!save(bench.Form.get(), QStringLiteral("page4-card-test.png")))
        return 1;

    pages->setCurrentIndex(5);
    save(bench.Form.get(), QStringLiteral("page5-link-test.png"));
    pages->setCurrentIndex(6);
    bench.Find<QPushButton>("RzButton14")->click();  // the display test's result line
    save(bench.Form.get(), QStringLiteral("page6-hardware-test.png"));
    pages->setCurrentIndex(7);
    save(bench.Form.get(), QStringLiteral("page7-firmware.png"));
    pages->setCurrentIndex(8);
    bench.Find<QPushButton>("RzButton20")->click();  // the challenge
    bench.Find<QPushButton>("RzButton31")->click();  // the card counter
    save(bench.Form.get(), QStringLiteral("page8-vendor.png"));
    return 0;
}
