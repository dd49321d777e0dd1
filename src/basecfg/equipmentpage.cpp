/*
 * Lists the pieces of an equipment category and gives them all one year in the base configuration.
 * The category in Combo12 decides the section and, through pieceNumbers, which key endings are
 * tried; keys that read empty are passed over. Choosing a category enables the year list, and
 * choosing a year enables the button that writes.
 */
#include "equipmentpage.h"

#include "ui/workspace.h"
#include "ui_form1.h"

EquipmentPage::EquipmentPage(Ui::Form1 *ui_, Workspace &ws, QObject *parent)
    : QObject(parent), ui(ui_), m_ws(ws)
{
    ws.on(ui->Combo12, &DropDown::clickEvent, this, &EquipmentPage::Combo12_Click);
    ws.on(ui->Combo13, &DropDown::clickEvent, this, &EquipmentPage::Combo13_Click);
    ws.on(ui->Command3, &QPushButton::clicked, this, &EquipmentPage::Command3_Click);
}

// "5" and "05" are different key endings, so an EQUIP section has 110 to try and a SPECIAL section
// 10.
QStringList EquipmentPage::pieceNumbers(bool special)
{
    QStringList numbers;
    for (int i = 0; i <= 9; ++i)
        numbers << QString::number(i);
    for (int i = 0; !special && i <= 99; ++i)
        numbers << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    return numbers;
}

// Entries 0 to 6 are the EQUIP sections; the SPECIAL ones start at 7, so entry 9 stands for
// SPECIAL2.
bool EquipmentPage::special() const { return ui->Combo12->listIndex() > 6; }

QString EquipmentPage::section() const
{
    const int category = ui->Combo12->listIndex();
    return special() ? QStringLiteral("SPECIAL") + QString::number(category - 7)
                     : QStringLiteral("EQUIP") + QString::number(category);
}

void EquipmentPage::Combo12_Click()
{
    ui->List1->clearList();
    ui->Combo13->setEnabled(true);
    for (const QString &n : pieceNumbers(special())) {
        const QString name = m_ws.GetINI(section(), QStringLiteral("name") + n, GameFiles::basicCfg);
        if (!name.isEmpty())
            ui->List1->addEntry(name);
    }
}

void EquipmentPage::Combo13_Click() { ui->Command3->setEnabled(true); }

void EquipmentPage::Command3_Click()
{
    // The two kinds of section are addressed with different spellings of the key.
    const QString yearKey = special() ? QStringLiteral("year") : QStringLiteral("Year");
    for (const QString &n : pieceNumbers(special())) {
        // A piece without a year is left without one, so no new keys are added.
        if (m_ws.GetINI(section(), yearKey + n, GameFiles::basicCfg).isEmpty())
            continue;
        // The first failed write stops the loop, and the success message is not shown.
        if (!m_ws.WriteINI(section(), yearKey + n, ui->Combo13->text(), GameFiles::basicCfg))
            return;
    }
    m_ws.MsgBox(QStringLiteral("修改成功"), QStringLiteral("注意"));
}
