// The window's language: how it is chosen, that the built-in English
// translation replaces every text the window shows, and that no caption is
// cut at the window's size in either language. No reader is needed: the
// window starts without the device library.
#include "Language.h"
#include "Page0Calibration.h"
#include "TestEnvironment.h"
#include "UiLanguage.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

// Han characters, CJK punctuation and full-width forms.
bool HasChinese(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x3000 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

// The widget's class and name, and the name of the nearest named widget
// around it (the page, for most).
QString Describe(const QWidget* widget)
{
    const QWidget* around = widget->parentWidget();
    while (around && around->objectName().isEmpty())
        around = around->parentWidget();
    return QStringLiteral("%1 \"%2\" in %3")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(),
             around ? around->objectName() : QStringLiteral("the window"));
}

// What a widget shows as its caption; empty for a widget without one.
QString CaptionOf(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(widget))
        return group->title();
    return {};
}

// Buttons whose caption changes while their loop runs or by what the reader
// reports: the other captions must fit as well.
struct OtherCaption {
    const char* Button;
    const char* Context;
    const char* Source;
};
const OtherCaption OtherCaptions[] = {
    {"CJszButten", "Page1Acquisition", "停止採集"},
    {"BJ_Button", "Page1Acquisition", "甩紙"},
    {"RzButton9", "Page4CardTest", "停止讀卡"},
    {"RzButton46", "Page4CardTest", "停止讀卡"},
    {"RzButton35", "LinkTestGroup", "停止測試"},
    {"RzButton36", "LinkTestGroup", "停止測試"},
    {"RzButton37", "LinkTestGroup", "停止測試"},
};

// The room a control lacks to show its caption whole: what its size hint
// asks for (the text, and the style's frame, margins and indicator) beyond
// its width; for a group box the least size its contents need.
int Shortfall(QWidget* widget)
{
    const int wanted = qobject_cast<QGroupBox*>(widget) ? widget->minimumSizeHint().width()
                                                        : widget->sizeHint().width();
    return wanted - widget->width();
}

}  // namespace

class LanguageTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void chooseLanguage_data();
    void chooseLanguage();
    void builtInEnglish();
    void captionsFit_data();
    void captionsFit();
    void englishLeavesNoChinese();
};

void LanguageTest::cleanup()
{
    InstallTranslation(SourceUiLanguage());
}

void LanguageTest::chooseLanguage_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("desktop");
    QTest::addColumn<QString>("chosen");
    const QStringList english{"en-US", "en-Latn-US", "en"};
    QTest::newRow("English desktop") << "" << english << "en";
    QTest::newRow("British desktop") << "" << QStringList{"en-GB", "en"} << "en";
    QTest::newRow("C locale") << "" << QStringList{"C"} << "zh_TW";
    QTest::newRow("Chinese desktop") << "" << QStringList{"zh-TW", "zh-Hant-TW"} << "zh_TW";
    QTest::newRow("Chinese before English") << "" << QStringList{"zh-TW", "zh-Hant-TW", "en", "en-US"} << "zh_TW";
    QTest::newRow("German desktop") << "" << QStringList{"de-DE", "de-Latn-DE", "de"} << "zh_TW";
    QTest::newRow("German, then English") << "" << QStringList{"de", "de-DE", "en", "en-US"} << "en";
    QTest::newRow("no desktop languages") << "" << QStringList{} << "zh_TW";
    QTest::newRow("setting zh_TW on English") << "zh_TW" << english << "zh_TW";
    QTest::newRow("setting en on C") << "en" << QStringList{"C"} << "en";
    QTest::newRow("setting en_US") << "en_US" << QStringList{"C"} << "en";
    QTest::newRow("unknown setting ignored") << "fr" << english << "en";
    QTest::newRow("blank setting ignored") << "  " << QStringList{"zh-TW"} << "zh_TW";
}

void LanguageTest::chooseLanguage()
{
    QFETCH(QString, setting);
    QFETCH(QStringList, desktop);
    QFETCH(QString, chosen);
    QCOMPARE(ChooseUiLanguage(setting, desktop, {"en"}), chosen);
}

void LanguageTest::builtInEnglish()
{
    QVERIFY(BuiltInTranslations().contains(QStringLiteral("en")));
    QVERIFY(InstallTranslation(QStringLiteral("en")));
    QCOMPARE(Page0Calibration::Caption(), QStringLiteral(" Settings "));
    QVERIFY(InstallTranslation(QStringLiteral("zh_TW")));
    QCOMPARE(Page0Calibration::Caption(), QStringLiteral(" 參數設置 "));
    QVERIFY(!InstallTranslation(QStringLiteral("xx")));
    QCOMPARE(Page0Calibration::Caption(), QStringLiteral(" 參數設置 "));
}

void LanguageTest::captionsFit_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("zh_TW") << "zh_TW";
    QTest::newRow("en") << "en";
}

void LanguageTest::captionsFit()
{
    QFETCH(QString, language);
    QVERIFY(InstallTranslation(language));
    RecordingWorkbench bench(QStringList{});
    QVERIFY(bench.Start());
    auto* pages = bench.Find<QTabWidget>("RzPageControl1");
    QVERIFY(pages);

    QStringList cut;
    // Every tab shows its whole caption, without scroll buttons.
    if (pages->tabBar()->sizeHint().width() > pages->width())
        cut << QStringLiteral("tab bar: %1 pixels needed, %2 there")
                   .arg(pages->tabBar()->sizeHint().width())
                   .arg(pages->width());
    for (int index = 0; index < pages->count(); ++index) {
        pages->setCurrentIndex(index);
        QWidget* page = pages->currentWidget();
        QTest::qWait(20);  // the page's layouts settle
        for (QWidget* widget : page->findChildren<QWidget*>()) {
            if (!widget->isVisible() || qobject_cast<QToolButton*>(widget))
                continue;
            const bool captioned = !CaptionOf(widget).isEmpty();
            if (!captioned && !qobject_cast<QComboBox*>(widget))
                continue;
            if (const int lacking = Shortfall(widget); lacking > 0)
                cut << QStringLiteral("%1 \"%2\": %3 pixels short").arg(Describe(widget), CaptionOf(widget)).arg(lacking);
            // Nothing lies outside its parent, where it could not be seen.
            if (widget->parentWidget() && !widget->parentWidget()->rect().contains(widget->geometry()))
                cut << QStringLiteral("%1 \"%2\": outside its parent").arg(Describe(widget), CaptionOf(widget));
        }
        for (const OtherCaption& other : OtherCaptions) {
            auto* button = page->findChild<QPushButton*>(QString::fromLatin1(other.Button));
            if (button == nullptr)
                continue;
            const QString shown = button->text();
            button->setText(QCoreApplication::translate(other.Context, other.Source));
            if (const int lacking = Shortfall(button); lacking > 0)
                cut << QStringLiteral("%1 \"%2\": %3 pixels short").arg(Describe(button), button->text()).arg(lacking);
            button->setText(shown);
        }
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

void LanguageTest::englishLeavesNoChinese()
{
    QVERIFY(InstallTranslation(QStringLiteral("en")));
    RecordingWorkbench bench(QStringList{});
    QVERIFY(bench.Start());
    QVERIFY(!bench.Messages.isEmpty());  // the library is missing

    QStringList chinese;
    auto check = [&chinese](const QString& where, const QString& text) {
        if (HasChinese(text))
            chinese << where + QStringLiteral(": ") + text;
    };
    check(QStringLiteral("window title"), bench.Form->windowTitle());
    auto* pages = bench.Find<QTabWidget>("RzPageControl1");
    for (int index = 0; index < pages->count(); ++index)
        check(QStringLiteral("tab %1").arg(index), pages->tabText(index));
    for (QWidget* widget : bench.Form->findChildren<QWidget*>()) {
        const QString where = Describe(widget);
        check(where, CaptionOf(widget));
        check(where + QStringLiteral(" tooltip"), widget->toolTip());
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            for (int item = 0; item < combo->count(); ++item)
                check(where + QStringLiteral(" item"), combo->itemText(item));
        if (auto* memo = qobject_cast<QPlainTextEdit*>(widget))
            check(where, memo->toPlainText());
        if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget)) {
            check(where + QStringLiteral(" accessible name"), accessible->text(QAccessible::Name));
            check(where + QStringLiteral(" accessible description"), accessible->text(QAccessible::Description));
        }
    }
    for (const RecordedMessage& message : bench.Messages) {
        check(QStringLiteral("message"), message.Text);
        check(QStringLiteral("message caption"), message.Caption);
    }
    QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(QLatin1Char('\n'))));

    // Screen readers hear the caption that is shown.
    auto* readCalibration = bench.Find<QPushButton>("RzButton1");
    QCOMPARE(QAccessible::queryAccessibleInterface(readCalibration)->text(QAccessible::Name),
             QStringLiteral("Read calibration"));
}

QTEST_MAIN(LanguageTest)
#include "tst_language.moc"
