/*
 * Shows and changes a boat's torpedo loadout through a chain of choices: boat, period, then a slot
 * and its type, or a new count. BoatIndex and PeriodIndex hold the current choice, and m_shown
 * holds the file's values as last shown. Before a write, stillAsShown compares those with the file
 * and asks the player if they differ; after a successful write the new value is remembered. The
 * four slot groups share the same handlers, told apart by GroupId.
 */
#include "torpedopanel.h"

#include "actions/basecfg.h"
#include "ui/workspace.h"
#include "profile/numbers.h"
#include "boat/catalogue.h"
#include "ui_boatpage.h"

// Entries are looked up by GroupId, so they must stand in the order Forward, Reserve, Extra,
// External. Each gives the slot list, the type list and the wording of a slot. They read the
// member ui, which therefore has to be initialised before m_groups.
TorpedoPanel::TorpedoPanel(Ui::BoatPage *ui_, Workspace &ws, QObject *parent)
    : QObject(parent), ui(ui_), m_ws(ws),
      m_groups{{ui->Combo3, ui->Combo4, QStringLiteral("鱼雷管")},
               {ui->Combo5, ui->Combo6, QStringLiteral("备用鱼雷")},
               {ui->Combo7, ui->Combo8, QStringLiteral("额外鱼雷")},
               {ui->Combo19, ui->Combo18, QStringLiteral("仓外鱼雷")}}
{
    // Pairs a list in the form with its handler by member pointers, so one loop can connect them
    // all; a new list needs a row in the table.
    struct Wiring {
        DropDown *Ui::BoatPage::*list;
        void (TorpedoPanel::*handler)();
    };
    static const Wiring wiring[] = {
        {&Ui::BoatPage::Combo1, &TorpedoPanel::Combo1_Click},   {&Ui::BoatPage::Combo2, &TorpedoPanel::Combo2_Click},
        {&Ui::BoatPage::Combo3, &TorpedoPanel::Combo3_Click},   {&Ui::BoatPage::Combo4, &TorpedoPanel::Combo4_Click},
        {&Ui::BoatPage::Combo5, &TorpedoPanel::Combo5_Click},   {&Ui::BoatPage::Combo6, &TorpedoPanel::Combo6_Click},
        {&Ui::BoatPage::Combo7, &TorpedoPanel::Combo7_Click},   {&Ui::BoatPage::Combo8, &TorpedoPanel::Combo8_Click},
        {&Ui::BoatPage::Combo14, &TorpedoPanel::Combo14_Click}, {&Ui::BoatPage::Combo17, &TorpedoPanel::Combo17_Click},
        {&Ui::BoatPage::Combo18, &TorpedoPanel::Combo18_Click}, {&Ui::BoatPage::Combo19, &TorpedoPanel::Combo19_Click},
    };
    for (const Wiring &w : wiring)
        ws.on(ui->*w.list, &DropDown::clickEvent, this, w.handler);
}

qint32 TorpedoPanel::count(const QString &value)
{
    // A count that is missing or no whole number leaves its slot list empty.
    return Numbers::parseWhole(value).value_or(0);
}

// Labels count from 1 while list indexes and slots count from 0, so the third entry is slot 2.
// Zero or a negative n leaves the list empty.
void TorpedoPanel::fillSlotList(DropDown *list, const QString &wording, qint32 n)
{
    list->clearList();
    for (qint32 i = 1; i <= n; ++i)
        list->addEntry(QStringLiteral("第") + QString::number(i) + wording);
}

void TorpedoPanel::P1(qint32 n) { fillSlotList(ui->Combo3, m_groups[Forward].entryWording, n); }
void TorpedoPanel::P2(qint32 n) { fillSlotList(ui->Combo5, m_groups[Reserve].entryWording, n); }
void TorpedoPanel::P3(qint32 n) { fillSlotList(ui->Combo7, m_groups[Extra].entryWording, n); }
void TorpedoPanel::P4(qint32 n) { fillSlotList(ui->Combo19, m_groups[External].entryWording, n); }

void TorpedoPanel::Combo1_Click()
{
    if (const auto boat = GameFiles::boatAt(ui->Combo1->listIndex()))
        BoatIndex = *boat;
    // These lists describe the former boat or period. Emptying them also drops their choice, so
    // typeChosen finds no slot to write to.
    for (DropDown *list : {ui->Combo3, ui->Combo5, ui->Combo7, ui->Combo2, ui->Combo19})
        list->clearList();
    // Type lists are enabled again by slotChosen and the two count lists by Combo2_Click, once
    // there is something for them to act on.
    for (DropDown *list : {ui->Combo4, ui->Combo6, ui->Combo8, ui->Combo14, ui->Combo17, ui->Combo18})
        list->setEnabled(false);
    for (const QString &year : Loadout::periods(m_ws.edit(), BoatIndex))
        ui->Combo2->addEntry(year);
}

void TorpedoPanel::Combo2_Click()
{
    // For this boat both count lists stay disabled, and the write of the reserve count further
    // down is left out.
    const bool xxi = ui->Combo1->text() == QLatin1String("XXI");
    ui->Combo14->setEnabled(!xxi);
    ui->Combo17->setEnabled(!xxi);
    PeriodIndex = ui->Combo2->listIndex();
    GameEdit &edit = m_ws.edit();
    // Needs the new PeriodIndex, and has to come before Combo14_Click, whose check compares the
    // file with what is remembered here.
    rememberPeriod();
    P1(count(Loadout::count(edit, BoatIndex, Forward)));
    const QString reserve = Loadout::count(edit, BoatIndex, Reserve);
    if (!xxi) {
        // The period's reserve count is written back at once, as when the
        // player chooses it; a count that is none of the entries chooses none.
        ui->Combo14->showText(reserve);
        if (ui->Combo14->listIndex() >= 0)
            Combo14_Click();
    }
    // Combo14_Click may just have filled this list with its own wording; filling it again gives
    // the labels the group's wording.
    P2(count(reserve));
    P3(count(Loadout::count(edit, BoatIndex, Extra)));
    P4(count(Loadout::count(edit, BoatIndex, External)));
}

// Serves as the key in m_shown as well as the name of the value, so remembering and comparing must
// both go through it.
QString TorpedoPanel::countName(GroupId id) const { return m_groups[id].entryWording + QStringLiteral("的数量"); }

QString TorpedoPanel::slotName(GroupId id, int slot) const
{
    return QStringLiteral("第") + QString::number(slot + 1) + m_groups[id].entryWording;
}

// Clearing forgets slot types too; a type is remembered again when its slot is chosen. An index
// outside the periods gives an empty year.
void TorpedoPanel::rememberPeriod()
{
    m_shown.clear();
    GameEdit &edit = m_ws.edit();
    m_shown.remember(QStringLiteral("年份"), Loadout::periods(edit, BoatIndex).value(PeriodIndex));
    for (const GroupId id : {Forward, Reserve, Extra, External})
        m_shown.remember(countName(id), Loadout::count(edit, BoatIndex, id));
}

// True means the caller may write. The year is compared as well as the count because PeriodIndex
// is only a position: if a period was added in front, index 1 would now mean another year. A slot
// of -1 leaves the type out of the comparison.
bool TorpedoPanel::stillAsShown(GroupId id, int slot)
{
    GameEdit &edit = m_ws.edit();
    QList<ShownValues::Changed> changed;
    m_shown.compare(QStringLiteral("年份"), Loadout::periods(edit, BoatIndex).value(PeriodIndex), &changed);
    m_shown.compare(countName(id), Loadout::count(edit, BoatIndex, id), &changed);
    if (slot >= 0)
        m_shown.compare(slotName(id, slot), Loadout::slotType(edit, BoatIndex, PeriodIndex, id, slot), &changed);
    // After a failed read the values compared mean nothing, so the player is not asked about them.
    if (m_ws.failed())
        return false;
    if (ShownValues::confirmOverwrite(m_ws, changed))
        return true;
    // The player declined to overwrite, so the panel is brought up to what the file holds now.
    if (!m_ws.failed())
        reload();
    return false;
}

QString TorpedoPanel::shownPeriod() const { return ui->Combo1->text() + u' ' + ui->Combo2->text(); }

QString TorpedoPanel::groupTitle(GroupId id) const
{
    // Indexed by GroupId, so the frames must keep the same order as m_groups.
    const QGroupBox *const frames[] = {ui->Frame1, ui->Frame2, ui->Frame3, ui->Frame11};
    return frames[id]->title();
}

void TorpedoPanel::slotChosen(GroupId id)
{
    const Group &group = m_groups[id];
    group.typeList->setEnabled(true);
    const int slot = group.slotList->listIndex();
    const QString type = Loadout::slotType(m_ws.edit(), BoatIndex, PeriodIndex, id, slot);
    // The stored code is remembered, not its name: codes outside the catalogue all show as empty
    // text and could not be told apart.
    m_shown.remember(slotName(id, slot), type);
    group.typeList->setText(zyulei(type));
}

void TorpedoPanel::typeChosen(GroupId id)
{
    const Group &group = m_groups[id];
    // After a new period or count the slot list has no choice; a slot from
    // before may belong to another period, so nothing is written then.
    const int slot = group.slotList->listIndex();
    if (slot < 0) {
        m_ws.MsgBox(QStringLiteral("请先选择潜艇"), QStringLiteral("错误"));
        return;
    }
    // The slot is the one of the period and count shown: not another one,
    // nor over a type another program chose there since, unasked.
    if (!stillAsShown(id, slot))
        return;
    // Read after the check, so the description names the type really being replaced, even when
    // another program changed it and the player agreed. An empty name drops the arrow and leaves
    // just the new type.
    const QString before = zyulei(Loadout::slotType(m_ws.edit(), BoatIndex, PeriodIndex, id, slot));
    m_ws.edit().describe(QStringLiteral("%1 %2 %3：").arg(shownPeriod(), groupTitle(id)).arg(slot + 1) +
                         (before.isEmpty() ? QString() : before + QStringLiteral(" → ")) + group.typeList->text());
    // The list position is the type's code, so choosing index 2 is remembered as "2". Without this
    // the next choice for the slot would take the panel's own write for a foreign change.
    if (Loadout::setSlotType(m_ws.edit(), BoatIndex, PeriodIndex, id, slot, group.typeList->listIndex()).ok())
        m_shown.remember(slotName(id, slot), QString::number(group.typeList->listIndex()));
}

void TorpedoPanel::Combo3_Click() { slotChosen(Forward); }
void TorpedoPanel::Combo5_Click() { slotChosen(Reserve); }
void TorpedoPanel::Combo7_Click() { slotChosen(Extra); }
void TorpedoPanel::Combo19_Click() { slotChosen(External); }

void TorpedoPanel::Combo4_Click() { typeChosen(Forward); }
void TorpedoPanel::Combo6_Click() { typeChosen(Reserve); }
void TorpedoPanel::Combo8_Click() { typeChosen(Extra); }
void TorpedoPanel::Combo18_Click() { typeChosen(External); }

void TorpedoPanel::countChosen(GroupId id, DropDown *countList, const QString &wording)
{
    // The first entry stands for one torpedo, so index 3 gives n = 4 and slots 1 to 4. With no
    // choice, index -1 gives 0.
    const qint32 n = countList->listIndex() + 1;
    // The count fills and clears the period's slots: those of the period and
    // count shown.
    if (!stillAsShown(id, -1))
        return;
    m_ws.edit().describe(QStringLiteral("%1 %2数量：%3").arg(shownPeriod(), groupTitle(id), countList->text()));
    // Only a successful write changes the remembered count and the slot list. Refilling the list
    // drops the slot choice, so a slot has to be picked before a type can be set.
    if (Loadout::setCount(m_ws.edit(), BoatIndex, PeriodIndex, id, countList->text(), n).ok()) {
        m_shown.remember(countName(id), countList->text());
        fillSlotList(m_groups[id].slotList, wording, n);
    }
}

// The wording passed here differs from the group's own, which slotName uses. Only the listed
// labels are affected, since slots are found by index.
void TorpedoPanel::Combo14_Click() { countChosen(Reserve, ui->Combo14, QStringLiteral("备用鱼雷管")); }
void TorpedoPanel::Combo17_Click() { countChosen(External, ui->Combo17, QStringLiteral("仓外鱼雷管")); }

void TorpedoPanel::reload()
{
    if (ui->Combo1->listIndex() < 0)
        return;
    // Taken before the list is cleared, as clearing loses the choice.
    const int period = ui->Combo2->listIndex();
    GameEdit &edit = m_ws.edit();
    const QStringList periods = Loadout::periods(edit, BoatIndex);
    ui->Combo2->clearList();
    for (const QString &year : periods)
        ui->Combo2->addEntry(year);
    // With no period chosen, or fewer periods than before, the years are listed without a choice
    // and there is no period to show.
    if (period < 0 || period >= periods.size())
        return;
    // Only shows the year again; Combo2_Click is not called, because it would write the reserve
    // count.
    ui->Combo2->showText(periods[period]);
    PeriodIndex = period;
    rememberPeriod();
    // What the period's choice shows, without its writes; the slot lists have
    // no choice again, as after choosing the period.
    P1(count(Loadout::count(edit, BoatIndex, Forward)));
    const QString reserve = Loadout::count(edit, BoatIndex, Reserve);
    // Being enabled tells that Combo2_Click found a boat whose counts can be chosen, so the boat's
    // name need not be tested again.
    if (ui->Combo14->isEnabled())
        ui->Combo14->showText(reserve);
    P2(count(reserve));
    P3(count(Loadout::count(edit, BoatIndex, Extra)));
    P4(count(Loadout::count(edit, BoatIndex, External)));
    if (ui->Combo17->isEnabled())
        ui->Combo17->showText(Loadout::count(edit, BoatIndex, External));
}
