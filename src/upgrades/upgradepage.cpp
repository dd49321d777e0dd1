/*
 * Drives six buttons through one data-driven path: a click handler passes its constant Upgrade to
 * apply(), which finds the boat type, replaces the game files and reports the result. The handlers
 * are connected through Workspace::on, so each runs inside an action, and MsgBox saves before it
 * shows anything. Choosing an entry in a boat list enables the raise and restore buttons that read
 * that list.
 */
#include "upgradepage.h"

#include "actions/replacements.h"
#include "ui/workspace.h"
#include "ui_form1.h"

// One button: its replacement, the list that chooses the boat type (none for
// the torpedo buttons), and the message that follows.
struct Upgrade {
    Replacements::Kind kind;
    DropDown *Ui::Form1::*list;
    // apply() decodes both texts with fromUtf8, so they must be stored as UTF-8.
    const char *prompt;
    const char *title;
};

namespace {
using K = GameFiles::Packs::Kind;
const Upgrade armourUp{K::ArmourRaise, &Ui::Form1::Combo20, "装甲已经加强", "修改器"};
const Upgrade armourBack{K::ArmourRestore, &Ui::Form1::Combo20, "已经恢复默认装甲", "修改器"};
const Upgrade speedUp{K::SpeedRaise, &Ui::Form1::Combo16, "修改成功", "注意"};
const Upgrade speedBack{K::SpeedRestore, &Ui::Form1::Combo16, "恢复成功", "注意"};
const Upgrade torpedoUp{K::TorpedoRaise, nullptr, "鱼雷威力已加强，请小心使用鱼雷", "修改器"};
const Upgrade torpedoBack{K::TorpedoRestore, nullptr, "已经恢复鱼雷威力", "修改器"};
} // namespace

UpgradePage::UpgradePage(Ui::Form1 *ui_, Workspace &ws, QObject *parent) : QObject(parent), ui(ui_), m_ws(ws)
{
    ws.on(ui->Combo20, &DropDown::clickEvent, this, &UpgradePage::Combo20_Click);
    ws.on(ui->Combo16, &DropDown::clickEvent, this, &UpgradePage::Combo16_Click);
    struct Wiring {
        QPushButton *Ui::Form1::*button;
        void (UpgradePage::*handler)();
    };
    // Member pointers name a widget without needing a form, so one static table serves any
    // instance; ui->* picks the actual button below.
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
    // The row is read at click time: armourUp looks at Combo20, while torpedoUp has a null list
    // and passes nullopt, as it needs no boat.
    const auto boat = upgrade.list ? GameFiles::Packs::boatAt((ui->*upgrade.list)->listIndex()) : std::nullopt;
    if (Replacements::apply(m_ws.edit(), upgrade.kind, boat))
        m_ws.MsgBox(QString::fromUtf8(upgrade.prompt), QString::fromUtf8(upgrade.title));
}

void UpgradePage::Command12_Click() { apply(armourUp); }
void UpgradePage::Command11_Click() { apply(armourBack); }
void UpgradePage::Command7_Click() { apply(speedUp); }
void UpgradePage::Command8_Click() { apply(speedBack); }
void UpgradePage::Command5_Click() { apply(torpedoUp); }
void UpgradePage::Command6_Click() { apply(torpedoBack); }
