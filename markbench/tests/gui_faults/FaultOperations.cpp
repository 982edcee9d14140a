/*
 * A fixed table of named page operations, each driving the window's controls by object name
 * through the context's bench. MakeOperations fills in the optional functions, so callers can call
 * every one without checking it. FaultOperations builds the table once, and FindFaultOperation
 * looks an entry up by name. ObserveControls records which controls are enabled, each button's
 * caption, and the busy signs shown after an operation.
 */
#include "FaultOperations.h"

#include "FaultVerdict.h"

#include "CurveChart.h"
#include "GrayGrid.h"
#include "LoopbackHttpServer.h"
#include "Page1Acquisition.h"
#include "Page4CardTest.h"
#include "Page7Firmware.h"
#include "Page8Vendor.h"
#include "SampleGrid.h"
#include "TestEnvironment.h"
#include "UpdateLocations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

QByteArray ReadWhole(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file yields an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "absent", "same" when the file holds exactly what the reference file
// holds, otherwise "other".
QString FileVersus(const QString& path, const QString& reference)
{
    // Existence is checked first, so a missing file reads "absent" rather than being compared as
    // empty bytes.
    if (!QFile::exists(path))
        return QStringLiteral("absent");
    return ReadWhole(path) == ReadWhole(reference) ? QStringLiteral("same") : QStringLiteral("other");
}

QString Digest(const QString& text)
{
    // A hex SHA-1 of the UTF-8 text is 40 characters, so a large grid or chart compares as one
    // short fixed-length string.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

template <typename T>
T* Control(OperationContext& context, const char* name)
{
    T* control = context.Bench.Find<T>(name);
    // qFatal ends the process, so a renamed control stops the campaign instead of handing a null
    // pointer to the operation.
    if (control == nullptr)
        qFatal("gui-faults: no control %s", name);
    return control;
}

void Click(OperationContext& context, const char* name)
{
    auto* button = Control<QAbstractButton>(context, name);
    // A disabled button is skipped without notice; the operation's result then shows that nothing
    // happened.
    if (button->isEnabled())
        button->click();
}

QString Text(OperationContext& context, const char* name)
{
    return Control<QLineEdit>(context, name)->text();
}

QString VendorAnswer(const QString& challenge)
{
    QProcess tool;
    // Runs the simulator to compute the answer and waits at most 5 s; the result is whatever it
    // printed, trimmed.
    tool.start(OmrsimPath(), {QStringLiteral("--vendor-answer"), challenge});
    tool.waitForFinished(5000);
    return QString::fromLatin1(tool.readAllStandardOutput()).trimmed();
}

// Reads the vendor challenge and submits its answer, as the vendor would.
void Unlock(OperationContext& context)
{
    // Clearing the edit first keeps an old challenge from being taken for the new one.
    Control<QLineEdit>(context, "Edit9")->clear();
    Click(context, "RzButton20");
    const QString challenge = Text(context, "Edit9").trimmed();
    // Anything other than 8 characters, such as an empty edit after a failed click, ends the
    // unlock without submitting.
    if (challenge.size() != 8)
        return;
    Control<QLineEdit>(context, "Edit8")->setText(VendorAnswer(challenge));
    Click(context, "RzButton21");
}

// The default Result and Report: an empty text.
QString Nothing(OperationContext&)
{
    return {};
}

// The default Files: none.
QStringList NoFiles(OperationContext&)
{
    return {};
}

// The stored image, against the one the write meant to store.
QString StoredImage(OperationContext& context, const QString& meant)
{
    // The prefix keeps the result readable in the printed outcome, for example "stored image:
    // absent".
    return QStringLiteral("stored image: ") + FileVersus(context.ImageOut, meant);
}

QString CalibrationBars(OperationContext& context)
{
    QStringList bars;
    // Each of the 48 bars Shape1 to Shape48 gives "y+height", so a bar at y 120 with height 30
    // gives "120+30".
    for (int number = 1; number <= 48; ++number) {
        const QFrame* bar = context.Bench.Find<QFrame>(QStringLiteral("Shape%1").arg(number).toLatin1().constData());
        bars.append(QStringLiteral("%1+%2").arg(bar->y()).arg(bar->height()));
    }
    return bars.join(QLatin1Char(' '));
}

// Each entry lists, in order: name, USB only, page index (the tab the campaign opens), observable,
// then Prepare, Act, Result, Report and Files.
std::vector<FaultOperation> MakeOperations()
{
    std::vector<FaultOperation> all;
    // Act and Result are not defaulted; every entry below supplies both.
    const auto add = [&all](FaultOperation operation) {
        if (!operation.Prepare)
            operation.Prepare = [](OperationContext&) {};
        if (!operation.Report)
            operation.Report = Nothing;
        if (!operation.Files)
            operation.Files = NoFiles;
        all.push_back(std::move(operation));
    };

    // Start-up runs when the window is shown; the campaign shows it under
    // the fault.
    add({QStringLiteral("startup"), false, 0, true, {}, [](OperationContext&) {},
         [](OperationContext& c) {
             // The three edits are joined with '|' into one comparable line.
             return QStringList{Text(c, "Edit1"), Text(c, "Edit10"), Text(c, "Edit2")}.join(QLatin1Char('|'));
         },
         {}, {}});

    add({QStringLiteral("calibration_read"), false, 0, true, {},
         [](OperationContext& c) { Click(c, "RzButton1"); }, CalibrationBars, {}, {}});

    add({QStringLiteral("calibration_save"), false, 0, true, {},
         [](OperationContext& c) {
             // The two buttons are clicked in this order.
             Click(c, "RzButton2");
             Click(c, "RzButton3");
         },
         CalibrationBars, {}, {}});

    // A few seconds of ticks: the samples change from tick to tick, so the
    // result is whether samples were shown, each as two hexadecimal digits.
    add({QStringLiteral("acquisition"), false, 1, true, {},
         [](OperationContext& c) {
             Click(c, "CJszButten");
             // A timer that is not running after the first click means the acquisition did not
             // start, so there is nothing to wait for or stop.
             if (!c.Bench.Page<Page1Acquisition>()->SZTimer->isActive())
                 return;
             // qWait keeps the event loop running, so the timer's ticks fill the grid meanwhile.
             QTest::qWait(2000);
             // The second click of the same button stops the acquisition.
             Click(c, "CJszButten");
         },
         [](OperationContext& c) {
             const SampleGrid* grid = c.Bench.Find<SampleGrid>("SZGrid");
             int shown = 0;
             // Rows whose first cell is empty are skipped; in the rest, each sample must be two
             // hex digits, so "3F" passes while "3" or "G1" ends with a report naming the row.
             for (int row = 1; row <= grid->NewestRow(); ++row) {
                 const QString cell = grid->Cell(0, row);
                 if (cell.isEmpty())
                     continue;
                 for (int column = 0; column < SampleGrid::ColumnCount; ++column) {
                     const QString sample = grid->Cell(column, row);
                     bool hex = false;
                     sample.toInt(&hex, 16);
                     if (sample.size() != 2 || !hex)
                         return QStringLiteral("malformed sample in row %1").arg(row);
                 }
                 ++shown;
             }
             // With no row shown, the result is empty, as it is before the operation.
             return shown > 0 ? QStringLiteral("samples shown") : QString();
         },
         {}, {}});

    add({QStringLiteral("gray_read"), false, 2, true, {}, [](OperationContext& c) { Click(c, "RzButton13"); },
         [](OperationContext& c) {
             const GrayGridModel& cells = c.Bench.Find<GrayGrid>("HDGrid")->Model();
             // The column count leads the list, so grids that differ only in width still get
             // different digests; cells follow column by column.
             QStringList texts{QString::number(cells.ColumnCount())};
             for (int column = 0; column < cells.ColumnCount(); ++column)
                 for (int row = 0; row < GrayGridModel::RowCount; ++row)
                     texts.append(cells.Cell(column, row));
             // An empty grid gives an empty result rather than the digest of "0".
             return cells.ColumnCount() == 0 ? QString() : Digest(texts.join(QLatin1Char(',')));
         },
         {}, {}});

    add({QStringLiteral("curve_read"), false, 3, true, {}, [](OperationContext& c) { Click(c, "RzButton8"); },
         [](OperationContext& c) {
             const CurveChart* chart = c.Bench.Find<CurveChart>("Chart1");
             QStringList texts;
             for (int series = 0; series < chart->SeriesCount(); ++series)
                 for (const QPointF& point : chart->Points(series))
                     texts.append(QStringLiteral("%1:%2").arg(point.x()).arg(point.y()));
             return texts.isEmpty() ? QString() : Digest(texts.join(QLatin1Char(',')));
         },
         {}, {}});

    // A continuous run with strings and comparison, to the deck's end.
    add({QStringLiteral("card_run"), false, 4, true,
         [](OperationContext& c) {
             auto* compare = Control<QCheckBox>(c, "RzCheckBox6");
             // The box is clicked only while unchecked, so it ends checked however often Prepare
             // runs, and clicking lets the page react as to the operator.
             if (!compare->isChecked())
                 compare->click();
         },
         [](OperationContext& c) { Click(c, "RzButton9"); },
         [](OperationContext& c) {
             // The edit's text and the memo's whole text, joined by '|'.
             return Text(c, "Edit5") + QLatin1Char('|') + Control<QPlainTextEdit>(c, "Memo2")->toPlainText();
         },
         {},
         [](OperationContext& c) {
             // With no folder configured, value(0) is empty and the path is just
             // "/MemoFormat.txt".
             return QStringList{c.Bench.Page<Page4CardTest>()->MemoFormatFolders.value(0)
                                + QStringLiteral("/MemoFormat.txt")};
         }});

    // The link test counts probes: a failed one is the page's report.
    add({QStringLiteral("link_test"), false, 5, true, {},
         [](OperationContext& c) {
             // The test runs inside the start click until its button is
             // clicked again, which the loop lets through.
             auto* button = Control<QPushButton>(c, c.Usb ? "RzButton36" : "RzButton35");
             // The timer is set before the click because the click does not return while the test
             // runs; it clicks again only while the caption still shows the running state, and it
             // is tied to the button so it is dropped with it.
             QTimer::singleShot(1500, button, [button] {
                 if (button->text() == QStringLiteral("停止測試"))
                     button->click();
             });
             if (button->isEnabled())
                 button->click();
         },
         // The counters' edits keep an old text until their count first
         // changes; the sent count always changes.
         [](OperationContext& c) {
             // USB uses edits 18 to 20 and serial 15 to 17, in the order sent, answered, failed.
             const QStringList names = c.Usb ? QStringList{"Edit18", "Edit19", "Edit20"}
                                             : QStringList{"Edit15", "Edit16", "Edit17"};
             const int sent = Text(c, names[0].toLatin1().constData()).toInt();
             const int answered = Text(c, names[1].toLatin1().constData()).toInt();
             const int failed = Text(c, names[2].toLatin1().constData()).toInt();
             // Nothing sent gives an empty result, the same as a page never started.
             if (sent == 0)
                 return QString();
             // For example, 10 sent, 8 answered and 2 failed is "counted"; 10, 7 and 2 gives
             // "miscounted 10/7/2".
             return sent == answered || sent == answered + failed
                        ? QStringLiteral("counted")
                        : QStringLiteral("miscounted %1/%2/%3").arg(sent).arg(answered).arg(failed);
         },
         [](OperationContext& c) {
             const int sent = Text(c, c.Usb ? "Edit18" : "Edit15").toInt();
             const int answered = Text(c, c.Usb ? "Edit19" : "Edit16").toInt();
             const int failed = Text(c, c.Usb ? "Edit20" : "Edit17").toInt();
             // Any probe not answered makes a report carrying the failed count, so 10, 8 and 2
             // reports 2 even though the result reads "counted".
             return sent != answered ? QStringLiteral("錯誤數據包數目 %1").arg(failed) : QString();
         },
         {}});

    add({QStringLiteral("display_test"), false, 6, true, {}, [](OperationContext& c) { Click(c, "RzButton14"); },
         [](OperationContext& c) {
             const QString text = Control<QPlainTextEdit>(c, "Memo3")->toPlainText();
             // Result and Report split the same memo text: text containing the failure word goes
             // to Report and leaves Result empty, otherwise the reverse.
             return text.contains(QStringLiteral("失敗")) ? QString() : text;
         },
         [](OperationContext& c) {
             const QString text = Control<QPlainTextEdit>(c, "Memo3")->toPlainText();
             return text.contains(QStringLiteral("失敗")) ? text : QString();
         },
         {}});

    // Signal line, paper motor and sensors: commands whose reply the page
    // does not read.
    add({QStringLiteral("hardware_buttons"), false, 6, false, {},
         [](OperationContext& c) {
             // The seven buttons are clicked in this order; the entry is not observable, so its
             // result stays empty.
             for (const char* name :
                  {"RzButton44", "RzButton24", "RzButton25", "RzButton26", "RzButton27", "RzButton16", "RzButton17"})
                 Click(c, name);
         },
         Nothing, {}, {}});

    add({QStringLiteral("firmware_write"), true, 7, true,
         [](OperationContext& c) { Control<QLineEdit>(c, "Edit11")->setText(c.ImageToWrite); },
         [](OperationContext& c) {
             // Removing the old image first means a write that never happened reads "absent"
             // instead of matching a stale file.
             QFile::remove(c.ImageOut);
             Click(c, "RzButton12");
         },
         [](OperationContext& c) { return StoredImage(c, c.ImageToWrite); }, {}, {}});

    add({QStringLiteral("firmware_backup"), true, 7, true, {},
         [](OperationContext& c) {
             // The backup is removed for the same reason, and then compared with the firmware the
             // reader started with.
             QFile::remove(c.BackupFile);
             Click(c, "RzButton11");
         },
         [](OperationContext& c) { return QStringLiteral("backup: ") + FileVersus(c.BackupFile, c.FirmwareFile); }, {},
         [](OperationContext& c) { return QStringList{c.BackupFile}; }});

    add({QStringLiteral("online_update"), true, 7, true, {},
         [](OperationContext& c) {
             QFile::remove(c.ImageOut);
             // The update is started by calling the page directly rather than through a control.
             c.Bench.Page<Page7Firmware>()->UpdateFromInternet();
         },
         [](OperationContext& c) { return StoredImage(c, c.ServedImage); }, {},
         [](OperationContext&) {
             // The downloaded list and the image for version 1.08.05 are the files this operation
             // writes.
             return QStringList{ListFilePath(DownloadFolder()),
                                ImageFilePath(DownloadFolder(), QStringLiteral("1.08.05"))};
         }});

    add({QStringLiteral("vendor_unlock"), false, 8, true, {}, Unlock,
         [](OperationContext& c) {
             // The vendor page counts as unlocked when its serial-number button is enabled.
             return Control<QPushButton>(c, "RzButton29")->isEnabled() ? QStringLiteral("unlocked")
                                                                       : QStringLiteral("locked");
         },
         {}, {}});

    add({QStringLiteral("vendor_serial_number"), false, 8, true, {},
         [](OperationContext& c) {
             // Unlocking comes first, since the write button is used only after it; the result
             // reads the edit back.
             Unlock(c);
             Control<QLineEdit>(c, "Edit7")->setText(QStringLiteral("20261213"));
             Click(c, "RzButton29");
         },
         [](OperationContext& c) { return Text(c, "Edit7"); }, {}, {}});

    add({QStringLiteral("vendor_oem_text"), false, 8, true, {},
         [](OperationContext& c) {
             Unlock(c);
             Control<QPlainTextEdit>(c, "Memo5")->setPlainText(QStringLiteral("gui-faults OEM text"));
             Click(c, "RzButton45");
         },
         Nothing, {}, {}});

    add({QStringLiteral("vendor_card_counter"), false, 8, true, {},
         [](OperationContext& c) { Click(c, "RzButton31"); }, [](OperationContext& c) { return Text(c, "Edit13"); },
         {}, {}});

    add({QStringLiteral("vendor_clock_set"), false, 8, true,
         [](OperationContext& c) {
             // A fixed clock makes every run send the same time, so runs stay comparable.
             c.Bench.Page<Page8Vendor>()->Now = [] {
                 return QDateTime(QDate(2026, 12, 13), QTime(15, 30, 0));
             };
         },
         [](OperationContext& c) { Click(c, "RzButton47"); }, Nothing, {}, {}});

    // The reader's clock runs: the result is whether a time was shown.
    add({QStringLiteral("vendor_clock_read"), false, 8, true, {},
         [](OperationContext& c) { Click(c, "RzButton48"); },
         [](OperationContext& c) { return Text(c, "Edit26").isEmpty() ? QString() : QStringLiteral("time shown"); },
         {}, {}});
    return all;
}

}  // namespace

const std::vector<FaultOperation>& FaultOperations()
{
    // The function-local static is built once on the first call, so the entries and the pointers
    // FindFaultOperation hands out last for the whole program.
    static const std::vector<FaultOperation> all = MakeOperations();
    return all;
}

const FaultOperation* FindFaultOperation(const QString& name)
{
    // A linear scan returns the first entry with the name; an unknown name yields nullptr.
    for (const FaultOperation& operation : FaultOperations())
        if (operation.Name == name)
            return &operation;
    return nullptr;
}

void ObserveControls(RecordingWorkbench& bench, QWidget* root, Observation& observation)
{
    // findChildren searches the whole subtree; controls without an object name are skipped, and a
    // later control with a duplicate name replaces the earlier one in the map.
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (widget->objectName().isEmpty())
            continue;
        QString state = widget->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled");
        // A button's caption follows a space, for example "enabled Start", which lets the state
        // and the caption be split apart again at the first space.
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            state += QLatin1Char(' ') + button->text();
        observation.Controls.insert(widget->objectName(), state);
    }
    // Each busy sign is appended only while it holds, so an idle window leaves Busy empty.
    if (QApplication::overrideCursor() != nullptr)
        observation.Busy.append(QStringLiteral("busy-cursor"));
    if (bench.Page<Page1Acquisition>()->SZTimer->isActive())
        observation.Busy.append(QStringLiteral("acquisition-running"));
    if (bench.Page<Page7Firmware>()->Transferring())
        observation.Busy.append(QStringLiteral("transfer-running"));
    if (QApplication::activeModalWidget() != nullptr)
        observation.Busy.append(QStringLiteral("modal-window-open"));
}
