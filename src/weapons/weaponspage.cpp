/*
 * Builds the tab's form, leaves the deck guns and the fatigue switch to two child panels, and
 * handles armour and torpedo replacement itself through Replacing::apply. The panels work directly
 * on this form's widgets and share the page's Workspace, so their edits belong to the same
 * actions. load() can write to the game through the fatigue marker, while reload() only refreshes
 * what is displayed.
 */
#include "weaponspage.h"

#include "ui/designfont.h"
#include "ui/replacing.h"
#include "ui/workspace.h"
#include "weapons/deckgunpanel.h"
#include "weapons/fatiguepanel.h"
#include "ui_weaponspage.h"

WeaponsPage::WeaponsPage(const PageContext &context, QWidget *parent)
    : Page(parent), m_ui(std::make_unique<Ui::WeaponsPage>()), m_ws(context.ws)
{
    m_ui->setupUi(this);
    m_ui->Label10->setFont(designFont(QStringLiteral("楷体_GB2312"), 12));

    // Must follow setupUi: the panel constructors connect to the form's widgets at once.
    m_deckGun = new DeckGunPanel(m_ui.get(), m_ws, this);
    m_fatigue = new FatiguePanel(m_ui.get(), m_ws, context.timerTicks, this);
    m_ws.on(m_ui->Combo20, &DropDown::clickEvent, this, &WeaponsPage::Combo20_Click);
    struct Wiring {
        QPushButton *Ui::WeaponsPage::*button;
        void (WeaponsPage::*handler)();
    };
    static const Wiring wiring[] = {
        {&Ui::WeaponsPage::Command12, &WeaponsPage::Command12_Click},
        {&Ui::WeaponsPage::Command11, &WeaponsPage::Command11_Click},
        {&Ui::WeaponsPage::Command5, &WeaponsPage::Command5_Click},
        {&Ui::WeaponsPage::Command6, &WeaponsPage::Command6_Click},
    };
    for (const Wiring &w : wiring)
        m_ws.on(m_ui.get()->*w.button, &QPushButton::clicked, this, w.handler);
}

// m_ui goes before the child panels, which QObject deletes later, so a panel's destructor must not
// touch its ui pointer.
WeaponsPage::~WeaponsPage() = default;

void WeaponsPage::load() { m_fatigue->followMarker(); }

void WeaponsPage::reload()
{
    m_deckGun->reload();
    m_fatigue->reload();
}

QStringList WeaponsPage::shownFiles() const { return {GameFiles::basicCfg}; }

void WeaponsPage::Combo20_Click()
{
    m_ui->Command11->setEnabled(true);
    m_ui->Command12->setEnabled(true);
}

void WeaponsPage::Command12_Click() { Replacing::apply(m_ws, Replacements::Kind::ArmourRaise, GameFiles::Packs::boatAt(m_ui->Combo20->listIndex())); }
void WeaponsPage::Command11_Click() { Replacing::apply(m_ws, Replacements::Kind::ArmourRestore, GameFiles::Packs::boatAt(m_ui->Combo20->listIndex())); }
void WeaponsPage::Command5_Click() { Replacing::apply(m_ws, Replacements::Kind::TorpedoRaise); }
void WeaponsPage::Command6_Click() { Replacing::apply(m_ws, Replacements::Kind::TorpedoRestore); }
