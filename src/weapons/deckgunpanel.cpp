#include "deckgunpanel.h"

#include "actions/basecfg.h"
#include "ui/workspace.h"
#include "profile/numbers.h"
#include "ui_weaponspage.h"

namespace {
// Beside each shell kind's stock field, its label; in the order of the kinds'
// keys.
struct ShellKind {
    QLabel *Ui::WeaponsPage::*label;
    TextBox *Ui::WeaponsPage::*field;
};
const ShellKind shellKinds[] = {
    {&Ui::WeaponsPage::Label18, &Ui::WeaponsPage::Text1},
    {&Ui::WeaponsPage::Label20, &Ui::WeaponsPage::Text2},
    {&Ui::WeaponsPage::Label19, &Ui::WeaponsPage::Text3},
    {&Ui::WeaponsPage::Label21, &Ui::WeaponsPage::Text4},
};
} // namespace

DeckGunPanel::DeckGunPanel(Ui::WeaponsPage *ui_, Workspace &ws, QObject *parent) : QObject(parent), ui(ui_), m_ws(ws)
{
    ws.on(ui->Combo9, &DropDown::clickEvent, this, &DeckGunPanel::Combo9_Click);
    ws.on(ui->Combo10, &DropDown::clickEvent, this, &DeckGunPanel::Combo10_Click);
    ws.on(ui->Combo11, &DropDown::clickEvent, this, &DeckGunPanel::Combo11_Click);
    ws.on(ui->Text1, &TextBox::clickEvent, this, &DeckGunPanel::Text1_Click);
    ws.on(ui->Command2, &QPushButton::clicked, this, &DeckGunPanel::Command2_Click);
}

std::optional<int> DeckGunPanel::Subyear(const QString &year)
{
    const auto value = Numbers::parseDecimal(year);
    for (int i = 0; value && i < 7; ++i)
        if (*value == 1939 + i)
            return i;
    return std::nullopt;
}

std::optional<int> DeckGunPanel::SubMouth(const QString &month)
{
    for (int i = 0; i < 12; ++i)
        if (month == QString::number(i + 1))
            return i;
    return std::nullopt;
}

void DeckGunPanel::Combo9_Click()
{
    GunIndex = ui->Combo9->listIndex();
    ui->Combo10->setEnabled(true);
    ui->Combo11->setEnabled(true);
    show(true);
}

void DeckGunPanel::reload()
{
    if (ui->Combo9->listIndex() >= 0)
        show(false);
}

void DeckGunPanel::show(bool choose)
{
    // A stored year shows as the entry of its number ("1942.0" as 1942), a
    // month only when it is exactly one of the entries ("06" shows none).
    // Choosing an entry writes it back; that must not change the file merely
    // because the player looked at the gun, so a year stored in other words
    // than its entry only shows.
    const DeckGuns::Gun gun = DeckGuns::read(m_ws.edit(), GunIndex);
    const auto yearIndex = Subyear(gun.year);
    const auto monthIndex = SubMouth(gun.month);
    if (choose && yearIndex && ui->Combo10->itemText(*yearIndex) == gun.year)
        ui->Combo10->setListIndex(*yearIndex);
    else
        ui->Combo10->setCurrentIndex(yearIndex ? *yearIndex : -1);
    if (choose && monthIndex)
        ui->Combo11->setListIndex(*monthIndex);
    else
        ui->Combo11->setCurrentIndex(monthIndex ? *monthIndex : -1);

    m_shown.clear();
    for (size_t k = 0; k < std::size(shellKinds); ++k) {
        const QString &stock = gun.stocks[k];
        m_shown.remember(GameFiles::DeckGun::shellKeys[int(k)], stock);
        (ui->*shellKinds[k].label)->setVisible(!stock.isEmpty());
        (ui->*shellKinds[k].field)->setVisible(!stock.isEmpty());
        if (!stock.isEmpty())
            (ui->*shellKinds[k].field)->setText(stock);
    }
}

void DeckGunPanel::Combo10_Click()
{
    m_ws.edit().describe(QStringLiteral("%1 出现在 %2 年").arg(ui->Combo9->text(), ui->Combo10->text()));
    (void)DeckGuns::setYear(m_ws.edit(), GunIndex, ui->Combo10->text()); // a failure is told by the workspace
}

void DeckGunPanel::Combo11_Click()
{
    m_ws.edit().describe(QStringLiteral("%1 出现在 %2 月").arg(ui->Combo9->text(), ui->Combo11->text()));
    (void)DeckGuns::setMonth(m_ws.edit(), GunIndex, ui->Combo11->text()); // a failure is told by the workspace
}

void DeckGunPanel::Text1_Click() { ui->Command2->show(); }

void DeckGunPanel::Command2_Click()
{
    // Every stock shown is written, also those the player left alone: not
    // over a change another program made since they were shown.
    const DeckGuns::Gun now = DeckGuns::read(m_ws.edit(), GunIndex);
    if (m_ws.failed())
        return;
    QList<ShownValues::Changed> changed;
    for (size_t k = 0; k < std::size(shellKinds); ++k)
        if (!(ui->*shellKinds[k].field)->isHidden())
            m_shown.compare(GameFiles::DeckGun::shellKeys[int(k)], now.stocks[k], &changed);
    if (!ShownValues::confirmOverwrite(m_ws, changed)) {
        if (!m_ws.failed())
            reload();
        return;
    }
    m_ws.edit().describe(ui->Combo9->text() + QStringLiteral(" 弹药"));
    bool notANumber = false;
    for (size_t k = 0; k < std::size(shellKinds); ++k) {
        TextBox *field = ui->*shellKinds[k].field;
        if (field->isHidden())
            continue;
        const auto stock = Numbers::parseDecimal(field->text());
        if (!stock || *stock > 20000 || *stock <= 0) {
            notANumber = notANumber || !stock;
            m_ws.MsgBox(QStringLiteral("请输入1-20000以内的数字"), QStringLiteral("输入错误"));
            continue;
        }
        if (DeckGuns::setStock(m_ws.edit(), GunIndex, int(k), field->text()).failed())
            return;
        m_shown.remember(GameFiles::DeckGun::shellKeys[int(k)], field->text());
    }
    if (notANumber)
        m_ws.MsgBox(QStringLiteral("输入错误,请输入1-20000以内的数字"), QStringLiteral("出错"));
}
