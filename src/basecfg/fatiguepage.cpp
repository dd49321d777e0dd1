#include "fatiguepage.h"

#include "actions/basecfg.h"
#include "ui/workspace.h"
#include "ui_form1.h"

FatiguePage::FatiguePage(Ui::Form1 *ui_, Workspace &ws, std::function<qint32()> timerTicks, QObject *parent)
    : QObject(parent), ui(ui_), m_ws(ws), m_timerTicks(std::move(timerTicks))
{
    ws.on(ui->Check1, &CheckBox::clickEvent, this, &FatiguePage::Check1_Click);
    ws.on(ui->Command1, &QPushButton::clicked, this, &FatiguePage::Command1_Click);
}

void FatiguePage::Check1_Click()
{
    const bool off = ui->Check1->value() == 1;
    if (!(off ? FatigueSwitch::switchOff(m_ws.edit()) : FatigueSwitch::restoreDefault(m_ws.edit()))) {
        // The file kept its state; so does the box (without running this again).
        ui->Check1->setChecked(!off);
        return;
    }
    if (!off)
        m_ws.MsgBox(QStringLiteral("已经恢复默认的疲劳度"), QStringLiteral("修改器"));
    else if (m_timerTicks() >= 3) // silent while the window is still loading
        m_ws.MsgBox(QStringLiteral("恭喜你现在船员不会疲劳了"), QStringLiteral("修改器"));
}

void FatiguePage::followMarker()
{
    if (const auto off = FatigueSwitch::isOff(m_ws.edit()))
        ui->Check1->setValue(*off ? 1 : 0);
}

void FatiguePage::reload()
{
    // The box shows the marker; checking it here runs nothing.
    if (const auto off = FatigueSwitch::isOff(m_ws.edit()))
        ui->Check1->setChecked(*off);
}

void FatiguePage::Command1_Click()
{
    if (m_ws.MsgBox(QStringLiteral("您确定要恢复默认的Basic.cfg文件么？"), QStringLiteral("注意"),
                    MessageBoxes::Buttons::OkCancel) != MessageBoxes::Answer::Ok) {
        m_ws.MsgBox(QStringLiteral("以放弃"), QStringLiteral("修改器"));
        return;
    }
    if (FatigueSwitch::restoreDefaultBasicCfg(m_ws.edit()))
        followMarker(); // reads, and the fatigue handler writes, the restored file
}
