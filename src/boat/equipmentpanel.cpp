#include "equipmentpanel.h"

#include "actions/basecfg.h"
#include "ui/workspace.h"
#include "ui_boatpage.h"

EquipmentPanel::EquipmentPanel(Ui::BoatPage *ui_, Workspace &ws, QObject *parent)
    : QObject(parent), ui(ui_), m_ws(ws)
{
    ws.on(ui->Combo12, &DropDown::clickEvent, this, &EquipmentPanel::Combo12_Click);
    ws.on(ui->Combo13, &DropDown::clickEvent, this, &EquipmentPanel::Combo13_Click);
    ws.on(ui->Command3, &QPushButton::clicked, this, &EquipmentPanel::Command3_Click);
}

namespace {
QString listed(const QStringList &names) { return names.join(QStringLiteral("、")); }
} // namespace

void EquipmentPanel::list()
{
    ui->List1->clearList();
    const QStringList names = EquipmentDates::pieces(m_ws.edit(), ui->Combo12->listIndex());
    for (const QString &name : names)
        ui->List1->addEntry(name);
    m_shown.clear();
    m_shown.remember(ui->Combo12->text(), listed(names));
}

void EquipmentPanel::Combo12_Click()
{
    ui->Combo13->setEnabled(true);
    list();
}

void EquipmentPanel::reload()
{
    if (ui->Combo12->listIndex() < 0)
        return;
    list();
}

void EquipmentPanel::Combo13_Click() { ui->Command3->setEnabled(true); }

void EquipmentPanel::Command3_Click()
{
    // The year goes to every piece the file holds: not to pieces another
    // program added, renamed or took away since the list was shown, without
    // the player's word.
    const QStringList now = EquipmentDates::pieces(m_ws.edit(), ui->Combo12->listIndex());
    if (m_ws.failed())
        return;
    QList<ShownValues::Changed> changed;
    m_shown.compare(ui->Combo12->text(), listed(now), &changed);
    if (!ShownValues::confirmOverwrite(m_ws, changed)) {
        if (!m_ws.failed())
            reload();
        return;
    }
    m_ws.edit().describe(QStringLiteral("%1 出现在 %2 年").arg(ui->Combo12->text(), ui->Combo13->text()));
    // Written anyway: the list shows what the year went to.
    if (!changed.isEmpty())
        list();
    if (EquipmentDates::setYear(m_ws.edit(), ui->Combo12->listIndex(), ui->Combo13->text()).ok())
        m_ws.MsgBox(QStringLiteral("修改成功"), QStringLiteral("注意"));
}
