// Page " 參數設置 ": channel and double-sheet calibration with the bar
// display, motor timing and the temperature alarm.
#include "Page0Calibration.h"

#include "CalibrationBar.h"
#include "ReaderSession.h"
#include "ReplyText.h"
#include "Temperature.h"
#include "TypedSpinEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

#include <cstring>

namespace {

// The scale behind the bars: a line every 32 values from 256 (top) to 0.
class ScalePicture : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Paints the background, a border and nine gray lines for 0, 32, …, 256. Because 0.390625 is
    // 100/256, the range spans 100 pixels. Subtracting 67, the picture's top in the group,
    // converts to picture coordinates: 256 lands at the group's BarScaleTop and 0 lands 100 pixels
    // below it.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(250, 250, 240));
        painter.setPen(QColor(190, 190, 190));
        for (int value = 0; value <= 256; value += 32) {
            // Same mapping as the bars, in this picture's coordinates.
            const int y = BarScaleTop - 67 + RoundHalfEven((256 - value) * 0.390625);
            painter.drawLine(0, y, width(), y);
        }
        painter.setPen(QColor(120, 120, 120));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// Creates a named button at the given geometry, owned by parent.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, QRect geometry)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    return button;
}

TypedSpinEdit* MakeSpinEdit(QWidget* parent, const char* name, int minimum, int maximum, int value, QRect geometry)
{
    auto* spin = new TypedSpinEdit(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    spin->setGeometry(geometry);
    return spin;
}

QLabel* MakeLabel(QWidget* parent, const QString& text, QRect geometry)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    return label;
}

}  // namespace

// tr lets the tab caption be translated. The surrounding spaces are part of the text.
QString Page0Calibration::Caption()
{
    return tr(" 參數設置 ");
}

Page0Calibration::Page0Calibration(ReaderSession& session, QWidget* parent) : QWidget(parent), Session(session)
{
    setObjectName(QStringLiteral("TabSheet1"));

    auto* channels = new QGroupBox(tr("標定各路"), this);
    channels->setGeometry(4, 4, 761, 262);
    MakeLabel(channels, tr("標定各路光電管的參數，使其在閱讀自動跟蹤塗點使閱讀標準達到一致。"),
              QRect(16, 22, 520, 18));
    MakeLabel(channels, tr("感測器選擇"), QRect(540, 40, 70, 20));
    auto* sensor = new QComboBox(channels);
    sensor->setObjectName(QStringLiteral("RzComboBox1"));
    sensor->addItems({tr("主感測器"), tr("從感測器")});
    sensor->setCurrentIndex(0);
    sensor->setGeometry(612, 38, 130, 24);

    auto* scale = new ScalePicture(channels);
    scale->setObjectName(QStringLiteral("Image1"));
    scale->setGeometry(8, 67, 733, 110);
    // Shapes[n - 1] holds bar n. BarLeft gives its x position, which Sub_pro keeps when it
    // redraws.
    for (int number = 1; number <= 48; ++number) {
        auto* bar = new QFrame(channels);
        bar->setObjectName(QStringLiteral("Shape%1").arg(number));
        bar->setAutoFillBackground(true);
        QPalette palette = bar->palette();
        palette.setColor(QPalette::Window, QColor(0, 0, 160));
        palette.setColor(QPalette::WindowText, QColor(150, 170, 255));
        bar->setPalette(palette);
        bar->setFrameStyle(QFrame::Box | QFrame::Plain);
        // Each bar starts with zero height at BarScaleTop, so nothing shows until a calibration is
        // drawn.
        bar->setGeometry(BarLeft(number), BarScaleTop, BarWidth, 0);
        Shapes[number - 1] = bar;
    }
    auto* channelNames = MakeLabel(
        channels,
        QStringLiteral(" D  S  01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 "
                       "29 30 31 32 33 34 35 36 37 38 39 40 41 42 43 44 45 46"),
        QRect(14, 176, 740, 16));
    channelNames->setObjectName(QStringLiteral("Label3"));
    // Five pixels per character, so that each name stands under its bar
    // (bars are 15 pixels apart).
    QFont small = channelNames->font();
    small.setFamily(QStringLiteral("monospace"));
    small.setStyleHint(QFont::Monospace);
    small.setPixelSize(9);
    // The spacing makes up the difference between the digit advance and 5 pixels: an advance of
    // 5.5 gives -0.5, and an advance of 4 gives +1. A two-digit name plus its space then takes 15
    // pixels.
    small.setLetterSpacing(QFont::AbsoluteSpacing, 5.0 - QFontMetricsF(small).horizontalAdvance(QChar('0')));
    channelNames->setFont(small);

    auto* readAll = MakeButton(channels, "RzButton1", tr("讀取各路標定值"), QRect(16, 210, 130, 30));
    // Default button of this page: Enter, when no enabled button has the focus, reads all
    // calibration values.
    readAll->setDefault(true);
    auto* calibrateAll = MakeButton(channels, "RzButton2", tr("標定所有路"), QRect(160, 210, 130, 30));
    RzButton3 = MakeButton(channels, "RzButton3", tr("保存標定值"), QRect(304, 210, 130, 30));
    // Each save button starts disabled. A successful calibration enables it, and sending its save
    // disables it again.
    RzButton3->setEnabled(false);
    auto* calibrateDouble = MakeButton(channels, "RzButton4", tr("標定雙張"), QRect(448, 210, 130, 30));
    RzButton5 = MakeButton(channels, "RzButton5", tr("保存雙張"), QRect(592, 210, 130, 30));
    RzButton5->setEnabled(false);
    connect(readAll, &QPushButton::clicked, this, &Page0Calibration::RzButton1Click);
    connect(calibrateAll, &QPushButton::clicked, this, &Page0Calibration::RzButton2Click);
    connect(RzButton3, &QPushButton::clicked, this, &Page0Calibration::RzButton3Click);
    connect(calibrateDouble, &QPushButton::clicked, this, &Page0Calibration::RzButton4Click);
    connect(RzButton5, &QPushButton::clicked, this, &Page0Calibration::RzButton5Click);

    auto* motor = new QGroupBox(tr("設置電機阻尼參數"), this);
    motor->setGeometry(4, 274, 376, 210);
    MakeLabel(motor, tr("電機正轉時間"), QRect(24, 40, 100, 24));
    RzSpinEdit1 = MakeSpinEdit(motor, "RzSpinEdit1", 10, 255, 65, QRect(130, 40, 90, 24));
    // The forward-time box cannot be edited here, but RzButton7 still sends its text and RzButton6
    // still fills it.
    RzSpinEdit1->setEnabled(false);
    MakeLabel(motor, tr("電機反轉時間"), QRect(24, 80, 100, 24));
    RzSpinEdit3 = MakeSpinEdit(motor, "RzSpinEdit3", 10, 255, 20, QRect(130, 80, 90, 24));
    auto* readMotor = MakeButton(motor, "RzButton6", tr("讀取電機參數"), QRect(24, 150, 130, 30));
    auto* saveMotor = MakeButton(motor, "RzButton7", tr("保存參數設置"), QRect(190, 150, 130, 30));
    connect(readMotor, &QPushButton::clicked, this, &Page0Calibration::RzButton6Click);
    connect(saveMotor, &QPushButton::clicked, this, &Page0Calibration::RzButton7Click);

    auto* temperature = new QGroupBox(tr("溫度報警設置(單位:°C)"), this);
    temperature->setGeometry(388, 274, 377, 210);
    RzCheckBox3 = new QCheckBox(tr("允許溫度超界(&T)"), temperature);
    RzCheckBox3->setObjectName(QStringLiteral("RzCheckBox3"));
    RzCheckBox3->setGeometry(24, 36, 200, 24);
    MakeLabel(temperature, tr("報警門檻"), QRect(24, 72, 100, 24));
    RzSpinEdit6 = MakeSpinEdit(temperature, "RzSpinEdit6", 0, 99, 65, QRect(130, 72, 90, 24));
    // The threshold box is editable only while RzCheckBox3 is ticked, and the box starts unticked.
    RzSpinEdit6->setEnabled(false);
    MakeLabel(temperature, tr("當前溫度"), QRect(24, 108, 100, 24));
    Edit4 = new QLineEdit(QStringLiteral("26"), temperature);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    Edit4->setReadOnly(true);
    Edit4->setGeometry(130, 108, 90, 24);
    auto* saveAlarm = MakeButton(temperature, "RzButton39", tr("保存設置"), QRect(24, 150, 130, 30));
    auto* readTemperature = MakeButton(temperature, "RzButton40", tr("讀取當前溫度"), QRect(190, 150, 130, 30));
    connect(RzCheckBox3, &QCheckBox::clicked, this, &Page0Calibration::RzCheckBox3Click);
    connect(saveAlarm, &QPushButton::clicked, this, &Page0Calibration::RzButton39Click);
    connect(readTemperature, &QPushButton::clicked, this, &Page0Calibration::RzButton40Click);
}

// Redraws bar shapeNumber (1 to 48) from a high and a low calibration byte. BarFor supplies the
// top and height, the x position is kept, and CalibrationHint becomes the tooltip. Messages are
// processed after each bar so the bars appear one at a time.
void Page0Calibration::Sub_pro(int shapeNumber, int high, int low)
{
    QFrame* bar = Shapes[static_cast<std::size_t>(shapeNumber - 1)];
    const BarGeometry geometry = BarFor(high, low);
    bar->setGeometry(bar->x(), geometry.Top, BarWidth, geometry.Height);
    bar->setToolTip(CalibrationHint(high, low));
    Session.ProcessMessages();
}

// Reads every calibration pair with R gcv/ and draws it. A failed reply shows its command and
// text, and no bar is drawn.
void Page0Calibration::ReadCalibration(bool doubleSheetOnly)
{
    if (!Session.CheckOnline())
        return;
    const QByteArray reply = Session.Query("R gcv/", 100, false);
    if (!IsSuccessReply(reply)) {
        Session.ShowMessage(tr("Error (%1) %2").arg(QStringLiteral("R gcv/"), QString::fromLatin1(reply)), PlainMessageCaption(),
                            QMessageBox::NoIcon);
        return;
    }
    // A copy: messages processed between the bars may run other commands
    // that reuse ReplyBuffer.
    std::array<std::uint8_t, 96> pairs{};
    std::memcpy(pairs.data(), Session.ReplyBuffer.data(), pairs.size());
    // Pair i is made of bytes 2i (low) and 2i + 1 (high). For example, bar 3 takes low = pairs[4]
    // and high = pairs[5]. With doubleSheetOnly set, only index 46 (bar 47) is redrawn, from
    // pairs[92] and pairs[93].
    for (int i = 0; i < 48; ++i) {
        if (!doubleSheetOnly || i == 46)
            Sub_pro(i + 1, pairs[static_cast<std::size_t>(2 * i + 1)], pairs[static_cast<std::size_t>(2 * i)]);
        // Messages are processed for every index, including those skipped in double-sheet mode.
        Session.ProcessMessages();
    }
}

void Page0Calibration::RzButton1Click()
{
    ReadCalibration(false);
}

// Calibrates all channels with R scv/. On success the save button is enabled and the new values
// are read back and drawn.
void Page0Calibration::RzButton2Click()
{
    if (!Session.CheckOnline())
        return;
    if (!IsSuccessReply(Session.SendCommand("R scv/"))) {
        Session.ShowMessage(tr("標定不成功!"), PlainMessageCaption(), QMessageBox::NoIcon);
        return;
    }
    RzButton3->setEnabled(true);
    ReadCalibration(false);
}

// R cvs/ is sent without checking a reply. The button is disabled regardless, so it needs another
// calibration before it can save again.
void Page0Calibration::RzButton3Click()
{
    if (!Session.CheckOnline())
        return;
    Session.SendOnly("R cvs/");
    RzButton3->setEnabled(false);
}

void Page0Calibration::RzButton4Click()
{
    if (!Session.CheckOnline())
        return;
    if (!IsSuccessReply(Session.SendCommand("R sdv/"))) {
        Session.ShowMessage(tr("標定雙張不成功!"), PlainMessageCaption(), QMessageBox::NoIcon);
        return;
    }
    // All 48 bars are first drawn from (0, 0). Then only bar 47 is read back, so only the
    // double-sheet bar shows the reader's values.
    for (int number = 1; number <= 48; ++number)
        Sub_pro(number, 0, 0);
    RzButton5->setEnabled(true);
    ReadCalibration(true);
}

void Page0Calibration::RzButton5Click()
{
    if (!Session.CheckOnline())
        return;
    // Double-sheet values are saved with the same R cvs/ command used for channel values.
    Session.SendOnly("R cvs/");
    RzButton5->setEnabled(false);
}

// Reads the motor times: reply byte 0 goes to the forward box and byte 1 to the reverse box, each
// taken as unsigned 0 to 255.
void Page0Calibration::RzButton6Click()
{
    if (!Session.CheckOnline())
        return;
    const QByteArray reply = Session.Query("R gmv/", 100, false);
    if (!IsSuccessReply(reply)) {
        Session.ShowMessage(QString::fromLatin1(reply), PlainMessageCaption(), QMessageBox::NoIcon);
        return;
    }
    // The reader's values as they are, also outside the boxes' ranges.
    RzSpinEdit1->SetNumber(static_cast<std::uint8_t>(Session.ReplyBuffer[0]));
    RzSpinEdit3->SetNumber(static_cast<std::uint8_t>(Session.ReplyBuffer[1]));
}

// Sends W smv with both times. For example, texts 65 and 20 give "W smv 065 020/". A success
// message or the reply text is shown.
void Page0Calibration::RzButton7Click()
{
    if (!Session.CheckOnline())
        return;
    // The texts as typed, padded to three digits.
    const QString command = QStringLiteral("W smv ") + PadLeft(RzSpinEdit1->Text(), QChar('0'), 3) + QChar(' ')
                            + PadLeft(RzSpinEdit3->Text(), QChar('0'), 3) + QChar('/');
    const QByteArray reply = Session.SendCommand(command.toLatin1());
    if (IsSuccessReply(reply))
        Session.ShowMessage(tr("保存成功!"), PlainMessageCaption(), QMessageBox::NoIcon);
    else
        Session.ShowMessage(QString::fromLatin1(reply), PlainMessageCaption(), QMessageBox::NoIcon);
}

// When ticked, sends W stv plus the threshold padded to two digits: 65 gives "W stv 65/" and 7
// gives "W stv 07/". When unticked, sends W stv/ alone. Only a failure is reported, and its text
// names W stv/ in both cases.
void Page0Calibration::RzButton39Click()
{
    if (!Session.CheckOnline())
        return;
    const QString command = RzCheckBox3->isChecked()
                                ? QStringLiteral("W stv ") + PadLeft(RzSpinEdit6->Text(), QChar('0'), 2) + QChar('/')
                                : QStringLiteral("W stv/");
    const QByteArray reply = Session.SendCommand(command.toLatin1());
    if (!IsSuccessReply(reply))
        Session.ShowMessage(tr("Error (%1) %2").arg(QStringLiteral("W stv/"), QString::fromLatin1(reply)), PlainMessageCaption(),
                            QMessageBox::NoIcon);
}

void Page0Calibration::RzButton40Click()
{
    if (!Session.CheckOnline())
        return;
    const QByteArray reply = Session.Query("R gtv/", 100, false);
    if (!IsSuccessReply(reply)) {
        Session.ShowMessage(tr("Error (%1) %2").arg(QStringLiteral("R gtv/"), QString::fromLatin1(reply)), PlainMessageCaption(),
                            QMessageBox::NoIcon);
        return;
    }
    // The first two bytes of the R gtv/ reply go to ShowTemperature, whose text fills Edit4.
    const auto* window = reinterpret_cast<const std::uint8_t*>(Session.ReplyBuffer.data());
    Edit4->setText(ShowTemperature(window[0], window[1]));
}

// The threshold box follows the check state after each click.
void Page0Calibration::RzCheckBox3Click()
{
    RzSpinEdit6->setEnabled(RzCheckBox3->isChecked());
}
