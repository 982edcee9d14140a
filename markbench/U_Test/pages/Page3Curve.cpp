/*
 * Draws one channel's sample curve from the last card read. The combo box chooses the channel,
 * ShowChannel sends that channel's curve command, reads the window of 8192 samples with "r ALL/"
 * and replaces series 0 with the reversed curve in a random colour. ReadCardCurve first reads a
 * card with "R h/": on success it clears the whole chart and draws, on failure it shows the card
 * error message for the reply code. The clear button and the value checkbox act on the chart
 * directly, and a double click opens a full-screen dialog over the chart.
 */
#include "Page3Curve.h"

#include "CurveChart.h"
#include "CurvePoints.h"
#include "ReaderSession.h"
#include "ReplyText.h"
#include "TfrmQX.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <array>

QString Page3Curve::Caption()
{
    return tr("曲線採集");
}

Page3Curve::Page3Curve(ReaderSession& session, QWidget* parent) : QWidget(parent), Session(session)
{
    setObjectName(QStringLiteral("TabSheet4"));
    auto* group = new QGroupBox(tr("曲線採集"), this);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(group);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(new QLabel(tr("瞬間取值轉換曲線圖形"), group));
    Chart1 = new CurveChart(group);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setToolTip(tr("雙擊全屏顯示"));
    layout->addWidget(Chart1, 1);

    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(tr("路數"), group));
    RzComboBox3 = new QComboBox(group);
    RzComboBox3->setObjectName(QStringLiteral("RzComboBox3"));
    RzComboBox3->addItems({QStringLiteral("S"), QStringLiteral("D")});
    // The list runs "S", "D", then "01" to "46", the number padded to two digits, so channel 7
    // reads "07".
    for (int channel = 1; channel <= 46; ++channel)
        RzComboBox3->addItem(QStringLiteral("%1").arg(channel, 2, 10, QLatin1Char('0')));
    controls->addWidget(RzComboBox3);
    // Each button gets its object name and its place in the control row.
    const auto button = [&](const char* name, const QString& caption) {
        auto* made = new QPushButton(caption, group);
        made->setObjectName(QLatin1String(name));
        controls->addWidget(made);
        return made;
    };
    RzButton8 = button("RzButton8", tr("讀取新卡顯示"));
    RzButton8->setDefault(true);
    RzButton18 = button("RzButton18", tr("顯示指定路"));
    RzButton22 = button("RzButton22", tr("清除顯示"));
    RzCheckBox12 = new QCheckBox(tr("顯示節點數值"), group);
    RzCheckBox12->setObjectName(QStringLiteral("RzCheckBox12"));
    controls->addWidget(RzCheckBox12);
    // The sensor row is shown but no command depends on it.
    MainSensor = new QRadioButton(tr("主光電感測器"), group);
    MainSensor->setChecked(true);
    SlaveSensor = new QRadioButton(tr("從光電感測器"), group);
    controls->addWidget(MainSensor);
    controls->addWidget(SlaveSensor);
    controls->addStretch();
    layout->addLayout(controls);

    connect(RzButton8, &QPushButton::clicked, this, &Page3Curve::ReadCardCurve);
    connect(RzButton18, &QPushButton::clicked, this, &Page3Curve::ShowChannel);
    connect(RzButton22, &QPushButton::clicked, Chart1, &CurveChart::ClearAll);
    connect(RzCheckBox12, &QCheckBox::clicked, Chart1, &CurveChart::SetLabelsVisible);
    connect(Chart1, &CurveChart::ChartDoubleClicked, this, &Page3Curve::Chart1DblClick);
}

void Page3Curve::ShowChannel()
{
    if (!Session.CheckOnline())
        return;
    // The whole read-back window of 8192 samples, and a 0 after it.
    std::array<char, 8193> samples{};
    if (!IsSuccessReply(Session.SendCommandWide(CurveCommand(RzComboBox3->currentText()), samples)))
        return;
    if (!Session.ReadWindowWide("r ALL/", samples))
        return;
    Chart1->ClearSeries(0);
    // Seeded from the current time, so each drawing gets a new colour; bounded(255) gives each
    // component a value from 0 to 254.
    QRandomGenerator colours(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch()));
    const QColor colour(colours.bounded(255), colours.bounded(255), colours.bounded(255));
    Chart1->AddSeries(ReversedCurve(reinterpret_cast<const unsigned char*>(samples.data()), samples.size()), colour,
                      RzCheckBox12->isChecked());
    // Applied to the whole chart after the new series is added, so older curves follow the
    // checkbox too.
    Chart1->SetLabelsVisible(RzCheckBox12->isChecked());
}

void Page3Curve::ReadCardCurve()
{
    // Disabled before the online check, and the guard re-enables the button on every path out.
    RzButton8->setEnabled(false);
    const auto enableAgain = qScopeGuard([this] { RzButton8->setEnabled(true); });
    if (!Session.CheckOnline())
        return;
    const QByteArray reply = Session.SendCommand("R h/");
    if (IsSuccessReply(reply)) {
        // The chart is cleared only after a successful card read; a failed read keeps the old
        // curves.
        Chart1->ClearAll();
        ShowChannel();
        return;
    }
    const QString message = ReaderSession::CardErrorMessages(ReplyCode(reply));
    if (!message.isEmpty())
        Session.ShowMessage(message, tr("提示"), QMessageBox::NoIcon);
}

void Page3Curve::Chart1DblClick()
{
    // The dialog shows the page's own chart by reference and is deleted when it closes.
    auto* fullScreen = new TfrmQX(*Chart1, window());
    fullScreen->setAttribute(Qt::WA_DeleteOnClose);
    fullScreen->open();
}
