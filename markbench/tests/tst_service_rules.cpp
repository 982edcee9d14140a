// The rules of the service pages that need no reader: vendor-page texts and
// the firmware page's messages and file name.
#include "FirmwareMessages.h"
#include "OemText.h"
#include "VendorFields.h"

#include <QTest>

// Qt Test runs each private slot as one test function; a slot ending in _data fills a table, and
// the slot of the same name without that suffix runs once per row, reading the row's columns with
// QFETCH.
class ServiceRulesTest : public QObject {
    Q_OBJECT
private slots:
    void serialNumbers_data();
    void serialNumbers();
    void answerKeys();
    void readerBytes();
    void clockCommand_data();
    void clockCommand();
    void writeEndings();
    void backupName();
    void oemText_data();
    void oemText();
    void oemTextRead();
};

void ServiceRulesTest::serialNumbers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("next");
    // Worked row: 12345 is 0x3039, which the command writes as eight upper-case hex digits,
    // 00003039, between "W sn " and "/". The next text is the number plus one.
    QTest::newRow("12345") << "12345" << true << QByteArray("W sn 00003039/") << "12346";
    // Text of blanks only counts as 0, so the command carries 00000000 and the next text is "1".
    QTest::newRow("empty is 0") << "  " << true << QByteArray("W sn 00000000/") << "1";
    QTest::newRow("blanks around") << " 99999999 " << true << QByteArray("W sn 05F5E0FF/") << "100000000";
    // A minus sign is accepted: -1 goes into the command as its 32-bit two's complement FFFFFFFF,
    // and the next text is "0".
    QTest::newRow("negative") << "-1" << true << QByteArray("W sn FFFFFFFF/") << "0";
    // The next text does not wrap at the 32-bit limit: 2147483647 (7FFFFFFF) is followed by
    // "2147483648", which is not accepted when typed.
    QTest::newRow("largest") << "2147483647" << true << QByteArray("W sn 7FFFFFFF/") << "2147483648";
    // Rows that are refused carry empty expectations, because the test function returns before it
    // reads them.
    QTest::newRow("too large") << "2147483648" << false << QByteArray() << QString();
    // Only blanks at the ends are dropped: hex digits or a blank inside the number make the text
    // invalid.
    QTest::newRow("hex") << "1A" << false << QByteArray() << QString();
    QTest::newRow("inner blank") << "12 3" << false << QByteArray() << QString();
}

void ServiceRulesTest::serialNumbers()
{
    QFETCH(QString, typed);
    QFETCH(bool, valid);
    QFETCH(QByteArray, command);
    QFETCH(QString, next);
    // SerialNumberOf returns an optional. Only a number that was accepted is passed on to the
    // command and next-text builders.
    const auto number = SerialNumberOf(typed);
    QCOMPARE(number.has_value(), valid);
    if (!valid)
        return;
    QCOMPARE(SerialNumberCommand(*number), command);
    QCOMPARE(NextSerialNumberText(*number), next);
}

void ServiceRulesTest::answerKeys()
{
    // Decimal digits, the hex letters A to F in either case, and backspace are answer keys.
    for (QChar key : QStringLiteral("0129AFaf\b"))
        QVERIFY2(IsAnswerKey(key), qPrintable(QString(key)));
    // Letters after F, a blank, punctuation and tab are not answer keys.
    for (QChar key : QStringLiteral("gG /-xZ\t"))
        QVERIFY2(!IsAnswerKey(key), qPrintable(QString(key)));
}

void ServiceRulesTest::readerBytes()
{
    // Each byte becomes two upper-case hex digits, in the order the bytes are given.
    const unsigned char challenge[] = {0x0A, 0xFF, 0x00, 0x3C};
    QCOMPARE(ChallengeText(challenge), QStringLiteral("0AFF003C"));
    const unsigned char counter[] = {0x00, 0x01, 0x00, 0x00};
    // The counter reads its four bytes most significant first, so 00 01 00 00 is 65536. The all-FF
    // row gives 4294967295, showing the value is unsigned 32-bit.
    QCOMPARE(CardCounterText(counter), QStringLiteral("65536"));
    const unsigned char large[] = {0xFF, 0xFF, 0xFF, 0xFF};
    QCOMPARE(CardCounterText(large), QStringLiteral("4294967295"));
    // Each clock byte's two hex digits are read as two decimal digits: 0x99 0x12 0x31 gives
    // 2099-12-31, and the year is prefixed with 20.
    const unsigned char clock[] = {0x99, 0x12, 0x31, 0x23, 0x59, 0x05};
    QCOMPARE(ReaderClockText(clock), QStringLiteral("2099-12-31 23:59:05"));
}

void ServiceRulesTest::clockCommand_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QByteArray>("command");
    // The command is "Stm " followed by year, month, day, hour, minute and second, two digits
    // each, then "/". Only years 2000 to 2099 fit two digits, so the 1999 and 2100 rows get no
    // command.
    QTest::newRow("last second of 2099") << QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59))
                                         << QByteArray("Stm 991231235959/");
    QTest::newRow("padded fields") << QDateTime(QDate(2011, 6, 6), QTime(9, 5, 3)) << QByteArray("Stm 110606090503/");
    QTest::newRow("first second of 2000") << QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0))
                                          << QByteArray("Stm 000101000000/");
    QTest::newRow("2100 refused") << QDateTime(QDate(2100, 1, 1), QTime(0, 0, 0)) << QByteArray();
    QTest::newRow("1999 refused") << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)) << QByteArray();
}

void ServiceRulesTest::clockCommand()
{
    QFETCH(QDateTime, now);
    QFETCH(QByteArray, command);
    const auto built = ClockCommand(now);
    // value_or turns a refused time into an empty QByteArray, which is what the refused rows
    // expect.
    QCOMPARE(built.value_or(QByteArray()), command);
}

void ServiceRulesTest::writeEndings()
{
    using Outcome = firmware::WriteResult::Outcome;
    const QString done = QStringLiteral("寫入固件文件完成!");
    // Only the Written outcome gives the completion text, and only it gives the Information icon.
    QCOMPARE(WriteEndMessage({Outcome::Written, "OK", 3}).Text, done);
    QCOMPARE(WriteEndMessage({Outcome::Written, "OK", 3}).Icon, MessageIcon::Information);
    // No other ending ever reads as done; an answer that does not fit names the reply.
    for (const auto& [outcome, reply] : {std::pair{Outcome::ProgrammingRefused, "00"}, {Outcome::OpenRefused, "00"},
                                         {Outcome::LinkLost, "NO"}, {Outcome::NotAccepted, "GO"}}) {
        // Every other outcome, whatever its reply, must give some other text, so a failure never
        // reads as completion.
        const PageMessage message = WriteEndMessage({outcome, reply, 1});
        QVERIFY(message.Text != done);
        // Only a NotAccepted ending quotes the reply in its text.
        if (outcome == Outcome::NotAccepted)
            QVERIFY2(message.Text.contains(QStringLiteral("GO")), qPrintable(message.Text));
    }
    // A reply byte that cannot be printed is shown escaped: byte 0x01 appears as \x01, and the
    // printable Z stays as it is.
    QVERIFY(WriteEndMessage({Outcome::NotAccepted, std::string("\x01Z", 2), 1}).Text.contains(QStringLiteral("\\x01Z")));
    QCOMPARE(WriteEndMessage({Outcome::LinkLost, "NO", 1}).Text, QStringLiteral("通迅錯，未聯機， 請檢查數據線與電源線!"));
    // BackupFailureMessage returns an optional. A Stopped block with reply "00" gives no message,
    // while a BadBlock gives the same text as a lost link.
    QVERIFY(!BackupFailureMessage(firmware::BlockVerdict::Stopped, "00"));
    QCOMPARE(BackupFailureMessage(firmware::BlockVerdict::BadBlock, "GO")->Text, LinkLostMessage().Text);
    // The reader left during the backup: markdev finds none and says "08".
    QCOMPARE(BackupFailureMessage(firmware::BlockVerdict::Stopped, "08")->Text, LinkLostMessage().Text);
}

void ServiceRulesTest::backupName()
{
    const QDate day(2026, 12, 13);
    // The proposed name is the version text plus ".bin". Each '/' becomes '-', so "../x/y" gives a
    // single name, "..-x-y.bin".
    QCOMPARE(ProposedBackupName(QStringLiteral("FW 2.31"), day), QStringLiteral("FW 2.31.bin"));
    QCOMPARE(ProposedBackupName(QStringLiteral("../x/y"), day), QStringLiteral("..-x-y.bin"));
    // A blank version gives a fallback name. Only its shape is checked: it ends in ".bin", has no
    // '/', and is longer than ".bin" alone.
    const QString dated = ProposedBackupName(QStringLiteral("  "), day);
    QVERIFY(dated.endsWith(QStringLiteral(".bin")));
    QVERIFY(!dated.contains(QChar('/')));
    QVERIFY(dated.size() > 4);
}

void ServiceRulesTest::oemText_data()
{
    // Big5 codes as the code page table gives them (0D 0A is CR LF).
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("unencodable");
    QTest::newRow("ASCII") << "OMR-48 A1" << QByteArray("OMR-48 A1") << QString();
    // A lone LF is written as CR LF (0D 0A) in the encoded bytes.
    QTest::newRow("LF") << "機\n行" << QByteArray::fromHex("bef70d0aa6e6") << QString();
    // A CR LF that is already there stays a single CR LF and is not doubled.
    QTest::newRow("CR LF kept") << "機\r\n行" << QByteArray::fromHex("bef70d0aa6e6") << QString();
    // A CR that is not followed by LF is widened to CR LF too, so "\r\r\n" gives two CR LF pairs.
    QTest::newRow("lone CR") << "機\r\r\n行" << QByteArray::fromHex("bef70d0a0d0aa6e6") << QString();
    QTest::newRow("euro sign") << "€" << QByteArray::fromHex("a3e1") << QString();
    // When any character cannot be encoded, no bytes are produced at all, and Unencodable names
    // that character.
    QTest::newRow("simplified") << "行简体" << QByteArray() << "简";
    QTest::newRow("accent") << "abc é" << QByteArray() << "é";
    // A character outside the BMP is reported whole, both halves of its UTF-16 surrogate pair.
    QTest::newRow("outside the BMP") << "機😀" << QByteArray() << "😀";
}

void ServiceRulesTest::oemText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, unencodable);
    const OemBytes oem = OemTextBytes(text);
    QCOMPARE(oem.Bytes, bytes);
    QCOMPARE(oem.Unencodable, unencodable);
}

void ServiceRulesTest::oemTextRead()
{
    // Decoding reverses the encoding: the CR LF bytes come back as "\r\n" and are not turned back
    // into "\n".
    QCOMPARE(OemTextOf(QByteArray::fromHex("bef70d0aa6e6")), QStringLiteral("機\r\n行"));
    // A read-back window that ends in the middle of a character.
    QCOMPARE(OemTextOf(QByteArray::fromHex("4131bef7be")), QStringLiteral("A1機"));
}

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(ServiceRulesTest)
#include "tst_service_rules.moc"
