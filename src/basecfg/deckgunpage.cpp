#include "deckgunpage.h"

#include "ui/workspace.h"
#include "profile/numbers.h"
#include "ui_form1.h"

namespace {
struct ShellKind {
    const char *key;
    QLabel *Ui::Form1::*label;
    TextBox *Ui::Form1::*field;
};
// In the order every handler visits them.
const ShellKind shellKinds[] = {
    {"AP", &Ui::Form1::Label18, &Ui::Form1::Text1},
    {"HE", &Ui::Form1::Label20, &Ui::Form1::Text2},
    {"SS", &Ui::Form1::Label19, &Ui::Form1::Text3},
    {"AA", &Ui::Form1::Label21, &Ui::Form1::Text4},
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

QString DeckGunPage::section() const { return QStringLiteral("AMMO_TYPE") + QString::number(GunIndex); }

std::optional<int> DeckGunPage::Subyear(const QString &year)
{
    const auto value = Numbers::parseDecimal(year);
    for (int i = 0; value && i < 7; ++i)
        if (*value == 1939 + i)
            return i;
    return std::nullopt;
}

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

    // A stored date is shown only when it is exactly one of the entries:
    // choosing the entry writes it back, and that must not change the file
    // merely because the player looked at the gun ("06", 1938, none at all).
    const QString year = m_ws.GetINI(section(), QStringLiteral("Year"), GameFiles::basicCfg);
    const auto yearIndex = Subyear(year);
    if (yearIndex && ui->Combo10->itemText(*yearIndex) == year)
        ui->Combo10->setListIndex(*yearIndex);
    else
        ui->Combo10->setCurrentIndex(-1);
    const auto monthIndex = SubMouth(m_ws.GetINI(section(), QStringLiteral("Month"), GameFiles::basicCfg));
    if (monthIndex)
        ui->Combo11->setListIndex(*monthIndex);
    else
        ui->Combo11->setCurrentIndex(-1);

    for (const ShellKind &kind : shellKinds) {
        const QString stock = m_ws.GetINI(section(), QLatin1String(kind.key), GameFiles::basicCfg);
        (ui->*kind.label)->setVisible(!stock.isEmpty());
        (ui->*kind.field)->setVisible(!stock.isEmpty());
        if (!stock.isEmpty())
            (ui->*kind.field)->setText(stock);
    }
}

void DeckGunPage::Combo10_Click()
{
    m_ws.WriteINI(section(), QStringLiteral("Year"), ui->Combo10->text(), GameFiles::basicCfg);
}

void DeckGunPage::Combo11_Click()
{
    m_ws.WriteINI(section(), QStringLiteral("Month"), ui->Combo11->text(), GameFiles::basicCfg);
}

void DeckGunPage::Text1_Click() { ui->Command2->show(); }

void DeckGunPage::Command2_Click()
{
    bool notANumber = false;
    for (const ShellKind &kind : shellKinds) {
        TextBox *field = ui->*kind.field;
        if (field->isHidden())
            continue;
        const auto stock = Numbers::parseDecimal(field->text());
        if (!stock || *stock > 20000 || *stock <= 0) {
            notANumber = notANumber || !stock;
            m_ws.MsgBox(QStringLiteral("请输入1-20000以内的数字"), QStringLiteral("输入错误"));
            continue;
        }
        if (!m_ws.WriteINI(section(), QLatin1String(kind.key), field->text(), GameFiles::basicCfg))
            return;
    }
    if (notANumber)
        m_ws.MsgBox(QStringLiteral("输入错误,请输入1-20000以内的数字"), QStringLiteral("出错"));
}
