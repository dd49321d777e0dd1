#include "upgradepage.h"

#include "replace/packlayout.h"
#include "ui/workspace.h"
#include "ui_form1.h"

// One button: its pack and blocks, and the message that follows. A boat
// type's file is the block of the list's chosen index; the torpedo buttons
// write two blocks and need no choice.
struct Upgrade {
    const char *pack;
    const std::vector<PackBlock> &layout;
    DropDown *Ui::Form1::*list; // nullptr: the blocks from `first` on, `count` of them
    int first;
    int count;
    const char *prompt;
    const char *title;
};

namespace {
const Upgrade armourUp{"./UboatD.dat", PackLayout::armour, &Ui::Form1::Combo20, 0, 1, "装甲已经加强", "修改器"};
const Upgrade armourBack{"./UboatD1.dat", PackLayout::armour, &Ui::Form1::Combo20, 0, 1, "已经恢复默认装甲", "修改器"};
const Upgrade speedUp{"./Uboat.dat", PackLayout::speed, &Ui::Form1::Combo16, 0, 1, "修改成功", "注意"};
const Upgrade speedBack{"./Uboat1.dat", PackLayout::speed, &Ui::Form1::Combo16, 0, 1, "恢复成功", "注意"};
const Upgrade torpedoUp{"./bakset1.dat", PackLayout::torpedoPower, nullptr, 0, 2,
                        "鱼雷威力已加强，请小心使用鱼雷", "修改器"};
const Upgrade torpedoBack{"./bakset.dat", PackLayout::defaults, nullptr, 1, 2, "已经恢复鱼雷威力", "修改器"};
} // namespace

UpgradePage::UpgradePage(Ui::Form1 *ui_, Workspace &ws, QObject *parent) : QObject(parent), ui(ui_), m_ws(ws)
{
    ws.on(ui->Combo20, &DropDown::clickEvent, this, &UpgradePage::Combo20_Click);
    ws.on(ui->Combo16, &DropDown::clickEvent, this, &UpgradePage::Combo16_Click);
    struct Wiring {
        QPushButton *Ui::Form1::*button;
        void (UpgradePage::*handler)();
    };
    static const Wiring wiring[] = {
        {&Ui::Form1::Command12, &UpgradePage::Command12_Click}, {&Ui::Form1::Command11, &UpgradePage::Command11_Click},
        {&Ui::Form1::Command7, &UpgradePage::Command7_Click},   {&Ui::Form1::Command8, &UpgradePage::Command8_Click},
        {&Ui::Form1::Command5, &UpgradePage::Command5_Click},   {&Ui::Form1::Command6, &UpgradePage::Command6_Click},
    };
    for (const Wiring &w : wiring)
        ws.on(ui->*w.button, &QPushButton::clicked, this, w.handler);
}

void UpgradePage::Combo20_Click()
{
    ui->Command11->setEnabled(true);
    ui->Command12->setEnabled(true);
}

void UpgradePage::Combo16_Click()
{
    ui->Command7->setEnabled(true);
    ui->Command8->setEnabled(true);
}

void UpgradePage::apply(const Upgrade &upgrade)
{
    int first = upgrade.first;
    if (upgrade.list) {
        first = (ui->*upgrade.list)->listIndex();
        if (first < 0 || first >= int(upgrade.layout.size()))
            return;
    }
    const std::vector<PackBlock> blocks(upgrade.layout.begin() + first,
                                        upgrade.layout.begin() + first + upgrade.count);
    if (m_ws.replaceFromPack(QString::fromLatin1(upgrade.pack), blocks))
        m_ws.MsgBox(QString::fromUtf8(upgrade.prompt), QString::fromUtf8(upgrade.title));
}

void UpgradePage::Command12_Click() { apply(armourUp); }
void UpgradePage::Command11_Click() { apply(armourBack); }
void UpgradePage::Command7_Click() { apply(speedUp); }
void UpgradePage::Command8_Click() { apply(speedBack); }
void UpgradePage::Command5_Click() { apply(torpedoUp); }
void UpgradePage::Command6_Click() { apply(torpedoBack); }
