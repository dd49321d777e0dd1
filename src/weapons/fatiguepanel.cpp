#include "fatiguepanel.h"
#include "actions/told.h"

#include "actions/basecfg.h"
#include "actions/gamefiles.h"
#include "ui/workspace.h"
#include "ui_weaponspage.h"

FatiguePanel::FatiguePanel(Ui::WeaponsPage *ui_, Workspace &ws, std::function<qint32()> timerTicks, QObject *parent)
    : QObject(parent), ui(ui_), m_ws(ws), m_timerTicks(std::move(timerTicks))
{
    ws.on(ui->Check1, &CheckBox::clickEvent, this, &FatiguePanel::Check1_Click);
    // A base configuration put in place from the pack (the default one): its
    // marker decides the switch, which writes into it, as part of that action.
    connect(&ws, &Workspace::filesChanged, this, [this](const FilesChange &change) {
        if (change.when == FilesChange::When::FromPack && change.paths.contains(m_ws.edit().resolve(GameFiles::basicCfg)))
            followMarker();
    });
}

void FatiguePanel::Check1_Click()
{
    const bool off = ui->Check1->value() == 1;
    m_ws.edit().describe(off ? QStringLiteral("关闭船员疲劳") : QStringLiteral("恢复船员疲劳"));
    if ((off ? FatigueSwitch::switchOff(m_ws.edit()) : FatigueSwitch::restoreDefault(m_ws.edit())).failed()) {
        // The file kept its state; so does the box (without running this again).
        ui->Check1->setChecked(!off);
        return;
    }
    if (!off)
        m_ws.MsgBox(Done::fatigueDefault.text(), Done::fatigueDefault.caption());
    else if (m_timerTicks() >= 3) // silent while the window is still loading
        m_ws.MsgBox(Done::fatigueOff.text(), Done::fatigueOff.caption());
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
