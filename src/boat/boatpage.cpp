#include "boatpage.h"

#include "actions/basecfg.h"
#include "boat/equipmentpanel.h"
#include "boat/torpedopanel.h"
#include "ui/designfont.h"
#include "ui/replacing.h"
#include "ui/workspace.h"
#include "ui_boatpage.h"

BoatPage::BoatPage(const PageContext &context, QWidget *parent)
    : Page(parent), m_ui(std::make_unique<Ui::BoatPage>()), m_context(context)
{
    m_ui->setupUi(this);
    // The window's own 宋体 9 reaches the page from the window.
    m_ui->Label1->setFont(designFont(QStringLiteral("宋体"), 10.5));
    m_ui->Label2->setFont(designFont(QStringLiteral("宋体"), 10.5));
    m_ui->Label41->setFont(designFont(QStringLiteral("楷体_GB2312"), 12));

    Workspace &ws = context.ws;
    // Created after setupUi, since their constructors connect to controls it makes. The page owns
    // them as QObject children and deletes them after its own members, so their destructors must
    // not use the Ui object.
    m_torpedo = new TorpedoPanel(m_ui.get(), ws, this);
    m_equipment = new EquipmentPanel(m_ui.get(), ws, this);
    ws.on(m_ui->Combo16, &DropDown::clickEvent, this, &BoatPage::Combo16_Click);
    ws.on(m_ui->Command7, &QPushButton::clicked, this, &BoatPage::Command7_Click);
    ws.on(m_ui->Command8, &QPushButton::clicked, this, &BoatPage::Command8_Click);
    ws.on(m_ui->Command1, &QPushButton::clicked, this, &BoatPage::Command1_Click);
}

BoatPage::~BoatPage() = default;

void BoatPage::reload()
{
    m_torpedo->reload();
    m_equipment->reload();
}

QStringList BoatPage::shownFiles() const { return {GameFiles::basicCfg}; }

// The speed buttons wait for a choice because their handlers turn the list index into a pack.
void BoatPage::Combo16_Click()
{
    m_ui->Command7->setEnabled(true);
    m_ui->Command8->setEnabled(true);
}

void BoatPage::Command7_Click() { Replacing::apply(m_context.ws, Replacements::Kind::SpeedRaise, GameFiles::Packs::boatAt(m_ui->Combo16->listIndex())); }
void BoatPage::Command8_Click() { Replacing::apply(m_context.ws, Replacements::Kind::SpeedRestore, GameFiles::Packs::boatAt(m_ui->Combo16->listIndex())); }

void BoatPage::Command1_Click()
{
    Workspace &ws = m_context.ws;
    if (ws.MsgBox(QStringLiteral("您确定要恢复默认的Basic.cfg文件么？"), QStringLiteral("注意"),
                  MessageBoxes::Buttons::OkCancel) != MessageBoxes::Answer::Ok) {
        ws.MsgBox(QStringLiteral("以放弃"), QStringLiteral("修改器"));
        return;
    }
    ws.edit().describe(QStringLiteral("恢复默认的 Basic.cfg"));
    // The restored file's marker decides the fatigue switch, which hears of
    // the file through the workspace and writes into it in this action. A
    // failure was told when it happened; nothing more follows it here.
    (void)FatigueSwitch::restoreDefaultBasicCfg(ws.edit());
}
