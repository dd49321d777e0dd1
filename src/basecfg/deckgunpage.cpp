/*
 * Edits the year, month and shell stocks of the deck gun chosen in Combo9. Choosing a gun sets
 * GunIndex, which the later reads and writes go by, and fills the controls through show. Year and
 * month are written as soon as they are chosen, the stocks together when Command2 is clicked. A
 * reload goes through show as well, but without running the choices that write.
 */
#include "deckgunpage.h"

#include "actions/basecfg.h"
#include "ui/workspace.h"
#include "profile/numbers.h"
#include "ui_form1.h"

namespace {
// Beside each shell kind's stock field, its label; in the order of the kinds'
// keys.
struct ShellKind {
    QLabel *Ui::Form1::*label;
    TextBox *Ui::Form1::*field;
};
// A row's position is the index into gun.stocks and the kind given to setStock, so moving a row
// would send its stock to another kind.
const ShellKind shellKinds[] = {
    {&Ui::Form1::Label18, &Ui::Form1::Text1},
    {&Ui::Form1::Label20, &Ui::Form1::Text2},
    {&Ui::Form1::Label19, &Ui::Form1::Text3},
    {&Ui::Form1::Label21, &Ui::Form1::Text4},
};
} // namespace

DeckGunPage::DeckGunPage(Ui::Form1 *ui_, Workspace &ws, QObject *parent) : QObject(parent), ui(ui_), m_ws(ws)
{
    ws.on(ui->Combo9, &DropDown::clickEvent, this, &DeckGunPage::Combo9_Click);
    ws.on(ui->Combo10, &DropDown::clickEvent, this, &DeckGunPage::Combo10_Click);
    ws.on(ui->Combo11, &DropDown::clickEvent, this, &DeckGunPage::Combo11_Click);
    ws.on(ui->Text1, &TextBox::clickEvent, this, &DeckGunPage::Text1_Click);
    ws.on(ui->Command2, &QPushButton::clicked, this, &DeckGunPage::Command2_Click);
}

// Compares by number: 1939 gives 0, 1942 gives 3 and 1945 gives 6. Other years, and text that does
// not parse, give nothing.
std::optional<int> DeckGunPage::Subyear(const QString &year)
{
    const auto value = Numbers::parseDecimal(year);
    for (int i = 0; value && i < 7; ++i)
        if (*value == 1939 + i)
            return i;
    return std::nullopt;
}

// Compares by text, so "6" gives 5 while "06" gives nothing.
std::optional<int> DeckGunPage::SubMouth(const QString &month)
{
    for (int i = 0; i < 12; ++i)
        if (month == QString::number(i + 1))
            return i;
    return std::nullopt;
}

void DeckGunPage::Combo9_Click()
{
    GunIndex = ui->Combo9->listIndex();
    ui->Combo10->setEnabled(true);
    ui->Combo11->setEnabled(true);
    show(true);
}

// Until a gun has been chosen there is nothing to show again.
void DeckGunPage::reload()
{
    if (ui->Combo9->listIndex() >= 0)
        show(false);
}

void DeckGunPage::show(bool choose)
{
    // A stored date is shown only when it is exactly one of the entries:
    // choosing the entry writes it back, and that must not change the file
    // merely because the player looked at the gun ("06", 1938, none at all).
    const DeckGuns::Gun gun = DeckGuns::read(m_ws.edit(), GunIndex);
    const auto yearIndex = Subyear(gun.year);
    // Subyear accepts any spelling that parses to the year, so the entry's text is compared too;
    // otherwise choosing it would replace the stored spelling.
    const bool yearShown = yearIndex && ui->Combo10->itemText(*yearIndex) == gun.year;
    const auto monthIndex = SubMouth(gun.month);
    if (choose && yearShown)
        ui->Combo10->setListIndex(*yearIndex);
    else
        ui->Combo10->setCurrentIndex(yearShown ? *yearIndex : -1);
    if (choose && monthIndex)
        ui->Combo11->setListIndex(*monthIndex);
    else
        ui->Combo11->setCurrentIndex(monthIndex ? *monthIndex : -1);

    // A kind whose stock reads empty is hidden for this gun, and Command2_Click relies on that to
    // leave it out. The hidden field may still hold the text of the gun shown before.
    for (size_t k = 0; k < std::size(shellKinds); ++k) {
        const QString &stock = gun.stocks[k];
        (ui->*shellKinds[k].label)->setVisible(!stock.isEmpty());
        (ui->*shellKinds[k].field)->setVisible(!stock.isEmpty());
        if (!stock.isEmpty())
            (ui->*shellKinds[k].field)->setText(stock);
    }
}

void DeckGunPage::Combo10_Click() { DeckGuns::setYear(m_ws.edit(), GunIndex, ui->Combo10->text()); }

void DeckGunPage::Combo11_Click() { DeckGuns::setMonth(m_ws.edit(), GunIndex, ui->Combo11->text()); }

void DeckGunPage::Text1_Click() { ui->Command2->show(); }

void DeckGunPage::Command2_Click()
{
    bool notANumber = false;
    for (size_t k = 0; k < std::size(shellKinds); ++k) {
        TextBox *field = ui->*shellKinds[k].field;
        // isHidden asks for the field's own flag; isVisible would also be false whenever a parent
        // is not on screen.
        if (field->isHidden())
            continue;
        const auto stock = Numbers::parseDecimal(field->text());
        // 20000 passes, 0 and 20001 do not. A refused field gets its message and is skipped, while
        // the remaining fields are still written.
        if (!stock || *stock > 20000 || *stock <= 0) {
            notANumber = notANumber || !stock;
            m_ws.MsgBox(QStringLiteral("请输入1-20000以内的数字"), QStringLiteral("输入错误"));
            continue;
        }
        // A failed write ends the run, so the fields after it are not tried.
        if (!DeckGuns::setStock(m_ws.edit(), GunIndex, int(k), field->text()))
            return;
    }
    // Comes once after the loop, on top of the message each refused field already had, when at
    // least one text was no number.
    if (notANumber)
        m_ws.MsgBox(QStringLiteral("输入错误,请输入1-20000以内的数字"), QStringLiteral("出错"));
}
