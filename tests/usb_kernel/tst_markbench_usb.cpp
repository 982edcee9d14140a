// markbench, offscreen, starting up with a reader on USB: run by the
// usb-kernel tests as a host of the emulated kernel interface, so its
// markdev reaches the reader through libch375usb and libusb.
#include "ReplyText.h"
#include "TestEnvironment.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

class MarkbenchUsbTest : public QObject {
    Q_OBJECT
private slots:
    void startupShowsTheReadersIdentity();
};

void MarkbenchUsbTest::startupShowsTheReadersIdentity()
{
    RecordingWorkbench bench;
    QVERIFY(bench.Start());
    QVERIFY2(bench.Messages.isEmpty(), bench.MessageTexts().constData());
    QCOMPARE(bench.Find<QLineEdit>("Edit1")->text(), QStringLiteral("OMR48-SIM-U"));
    // What the reader holds, read straight through markdev afterwards.
    const QByteArray serial = ReadThroughMarkdev("R sn/", LongReadBack(100), 4);
    QCOMPARE(serial.size(), 4);
    QCOMPARE(bench.Find<QLineEdit>("Edit10")->text(),
             SerialNumberText(reinterpret_cast<const unsigned char*>(serial.constData())));
    const QByteArray version = ReadThroughMarkdev("R fv/", LongReadBack(100), 108);
    QCOMPARE(bench.Find<QLineEdit>("Edit2")->text(), TrimmedText(ReplyTextOf(version.constData(), version.size())));
    QVERIFY(!bench.Find<QLineEdit>("Edit2")->text().isEmpty());
    QVERIFY(!bench.Form->OemText().isEmpty());
    // A USB reader: the USB link test and the firmware buttons are enabled.
    QVERIFY(bench.Find<QPushButton>("RzButton36")->isEnabled());
    QVERIFY(bench.Find<QPushButton>("RzButton11")->isEnabled());
    const QList<QByteArray> expected{"R m/", "v/",    LongReadBack(100), "R sn/", LongReadBack(100),
                                     "R fv/", LongReadBack(100), "ROEM/", LongReadBack(200)};
    QCOMPARE(bench.TakeCommands(), expected);
}

QTEST_MAIN(MarkbenchUsbTest)
#include "tst_markbench_usb.moc"
