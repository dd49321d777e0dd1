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

void EquipmentPanel::Combo12_Click()
{
    ui->List1->clearList();
    ui->Combo13->setEnabled(true);
    for (const QString &name : EquipmentDates::pieces(m_ws.edit(), ui->Combo12->listIndex()))
        ui->List1->addEntry(name);
}

void EquipmentPanel::reload()
{
    if (ui->Combo12->listIndex() < 0)
        return;
    ui->List1->clearList();
    for (const QString &name : EquipmentDates::pieces(m_ws.edit(), ui->Combo12->listIndex()))
        ui->List1->addEntry(name);
}

void EquipmentPanel::Combo13_Click() { ui->Command3->setEnabled(true); }

void EquipmentPanel::Command3_Click()
{
    m_ws.edit().describe(QStringLiteral("%1 出现在 %2 年").arg(ui->Combo12->text(), ui->Combo13->text()));
    if (EquipmentDates::setYear(m_ws.edit(), ui->Combo12->listIndex(), ui->Combo13->text()))
        m_ws.MsgBox(QStringLiteral("修改成功"), QStringLiteral("注意"));
}
