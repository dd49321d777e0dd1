#include "fatiguepanel.h"

#include "actions/basecfg.h"
#include "ui/workspace.h"
#include "ui_weaponspage.h"

FatiguePanel::FatiguePanel(Ui::WeaponsPage *ui_, Workspace &ws, std::function<qint32()> timerTicks, QObject *parent)
    : QObject(parent), ui(ui_), m_ws(ws), m_timerTicks(std::move(timerTicks))
{
    ws.on(ui->Check1, &CheckBox::clickEvent, this, &FatiguePanel::Check1_Click);
}

void FatiguePanel::Check1_Click()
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

void FatiguePanel::followMarker()
{
    const auto off = FatigueSwitch::isOff(m_ws.edit());
    if (!off || *off == ui->Check1->isChecked())
        return;
    ui->Check1->setChecked(*off); // shows only
    Check1_Click();
}

void FatiguePanel::reload()
{
    // The box shows the marker; checking it here runs nothing.
    if (const auto off = FatigueSwitch::isOff(m_ws.edit()))
        ui->Check1->setChecked(*off);
}
