/*
 * Edits the torpedo loads of a boat in one of its periods, kept in the basic config file. The
 * choices run downwards: a boat lists its years, a year fills the slot lists, a slot shows its
 * torpedo type, and a newly chosen type is written at once. BoatIndex and PeriodIndex carry the
 * first two choices into the section and key names, so they must be set before a slot is read or
 * written.
 */
#include "torpedopage.h"

#include "ui/workspace.h"
#include "profile/numbers.h"
#include "torpedo/catalogue.h"
#include "ui_form1.h"

// The groups copy the list pointers out of the form, so its widgets must exist before the page is
// made. Row order matters: Forward, Reserve, Extra and External index these rows.
TorpedoPage::TorpedoPage(Ui::Form1 *ui_, Workspace &ws, QObject *parent)
    : QObject(parent), ui(ui_), m_ws(ws),
      m_groups{{ui->Combo3, ui->Combo4, QStringLiteral("ForeTube"), QStringLiteral("鱼雷管")},
               {ui->Combo5, ui->Combo6, QStringLiteral("ForeResIntern"), QStringLiteral("备用鱼雷")},
               {ui->Combo7, ui->Combo8, QStringLiteral("ForeResExtra"), QStringLiteral("额外鱼雷")},
               {ui->Combo19, ui->Combo18, QStringLiteral("ForeResExtern"), QStringLiteral("仓外鱼雷")}}
{
    struct Wiring {
        DropDown *Ui::Form1::*list;
        void (TorpedoPage::*handler)();
    };
    // Member pointers name no particular form or page, so one table serves each instance; the loop
    // binds them to this one.
    static const Wiring wiring[] = {
        {&Ui::Form1::Combo1, &TorpedoPage::Combo1_Click},   {&Ui::Form1::Combo2, &TorpedoPage::Combo2_Click},
        {&Ui::Form1::Combo3, &TorpedoPage::Combo3_Click},   {&Ui::Form1::Combo4, &TorpedoPage::Combo4_Click},
        {&Ui::Form1::Combo5, &TorpedoPage::Combo5_Click},   {&Ui::Form1::Combo6, &TorpedoPage::Combo6_Click},
        {&Ui::Form1::Combo7, &TorpedoPage::Combo7_Click},   {&Ui::Form1::Combo8, &TorpedoPage::Combo8_Click},
        {&Ui::Form1::Combo14, &TorpedoPage::Combo14_Click}, {&Ui::Form1::Combo17, &TorpedoPage::Combo17_Click},
        {&Ui::Form1::Combo18, &TorpedoPage::Combo18_Click}, {&Ui::Form1::Combo19, &TorpedoPage::Combo19_Click},
    };
    for (const Wiring &w : wiring)
        ws.on(ui->*w.list, &DropDown::clickEvent, this, w.handler);
}

QString TorpedoPage::section() const { return QStringLiteral("SUBMARINE_AMMO") + QString::number(BoatIndex); }

// Group, period and slot are joined without a separator: period 2, slot 3 of ForeResIntern is
// "ForeResIntern23". Both numbers count from 0, and at most eight periods are listed, so the
// period takes one digit.
QString TorpedoPage::slotKey(const Group &group, const QString &slot) const
{
    return group.keyWord + QString::number(PeriodIndex) + slot;
}

QString TorpedoPage::read(const QString &key) { return m_ws.GetINI(section(), key, GameFiles::basicCfg); }

bool TorpedoPage::write(const QString &key, const QString &value)
{
    return m_ws.WriteINI(section(), key, value, GameFiles::basicCfg);
}

qint32 TorpedoPage::count(const QString &value)
{
    // A count that is missing or no whole number leaves its slot list empty.
    return Numbers::parseWhole(value).value_or(0);
}

// With n = 2 the entries are numbered 1 and 2 but have the list indexes 0 and 1, and it is the
// index that goes into the key. Zero or a negative n leaves the list empty.
void TorpedoPage::fillSlotList(DropDown *list, const QString &wording, qint32 n)
{
    list->clearList();
    for (qint32 i = 1; i <= n; ++i)
        list->addEntry(QStringLiteral("第") + QString::number(i) + wording);
}

void TorpedoPage::P1(qint32 n) { fillSlotList(ui->Combo3, m_groups[Forward].entryWording, n); }
void TorpedoPage::P2(qint32 n) { fillSlotList(ui->Combo5, m_groups[Reserve].entryWording, n); }
void TorpedoPage::P3(qint32 n) { fillSlotList(ui->Combo7, m_groups[Extra].entryWording, n); }
void TorpedoPage::P4(qint32 n) { fillSlotList(ui->Combo19, m_groups[External].entryWording, n); }

void TorpedoPage::Combo1_Click()
{
    // Set first, because read() below takes its section from it.
    BoatIndex = ui->Combo1->listIndex();
    for (DropDown *list : {ui->Combo3, ui->Combo5, ui->Combo7, ui->Combo2, ui->Combo19})
        list->clearList();
    for (DropDown *list : {ui->Combo4, ui->Combo6, ui->Combo8, ui->Combo14, ui->Combo17, ui->Combo18})
        list->setEnabled(false);
    // Years are read from Year0 up to Year7 and end at the first empty one, so a year after a gap
    // is not listed.
    for (int i = 0; i <= 7; ++i) {
        const QString year = read(QStringLiteral("Year") + QString::number(i));
        if (year.isEmpty())
            break;
        ui->Combo2->addEntry(year);
    }
}

void TorpedoPage::Combo2_Click()
{
    const bool xxi = ui->Combo1->text() == QLatin1String("XXI");
    ui->Combo14->setEnabled(!xxi);
    ui->Combo17->setEnabled(!xxi);
    // Must come before Combo14 is set below: its handler builds slot keys from PeriodIndex and
    // would otherwise change the slots of the previous period.
    PeriodIndex = ui->Combo2->listIndex();
    P1(count(read(QStringLiteral("ForeTubes"))));
    const QString reserve = read(QStringLiteral("ForeResIntern"));
    if (!xxi)
        ui->Combo14->setText(reserve); // runs Combo14_Click when the count is one of its entries
    // Fills the reserve list again after Combo14_Click may have done so, now with the group's own
    // wording; for XXI this is the only filling.
    P2(count(reserve));
    P3(count(read(QStringLiteral("ForeResExtra"))));
    P4(count(read(QStringLiteral("ForeResExtern"))));
}

void TorpedoPage::slotChosen(const Group &group)
{
    group.typeList->setEnabled(true);
    const QString slot = QString::number(group.slotList->listIndex());
    // On a pick-only list a matching text counts as a choice, so typeChosen runs before this
    // returns and writes the type's index back to the same slot.
    group.typeList->setText(zyulei(read(slotKey(group, slot))));
}

void TorpedoPage::typeChosen(const Group &group)
{
    // After a new period or count the slot list has no choice; a slot from
    // before may belong to another period, so nothing is written then.
    const int slot = group.slotList->listIndex();
    if (slot < 0) {
        m_ws.MsgBox(QStringLiteral("请先选择潜艇"), QStringLiteral("错误"));
        return;
    }
    // The type is stored as its position in the list, so reordering the entries changes what saved
    // numbers mean. The third type for slot 1 in period 0 of ForeTube is stored as ForeTube01 = 2.
    write(slotKey(group, QString::number(slot)), QString::number(group.typeList->listIndex()));
}

void TorpedoPage::Combo3_Click() { slotChosen(m_groups[Forward]); }
void TorpedoPage::Combo5_Click() { slotChosen(m_groups[Reserve]); }
void TorpedoPage::Combo7_Click() { slotChosen(m_groups[Extra]); }
void TorpedoPage::Combo19_Click() { slotChosen(m_groups[External]); }

void TorpedoPage::Combo4_Click() { typeChosen(m_groups[Forward]); }
void TorpedoPage::Combo6_Click() { typeChosen(m_groups[Reserve]); }
void TorpedoPage::Combo8_Click() { typeChosen(m_groups[Extra]); }
void TorpedoPage::Combo18_Click() { typeChosen(m_groups[External]); }

// Gives type 0 to the slots in the range that have no value and keeps those that have one. Stops
// at the first failed write; an empty range (to below from) does nothing.
void TorpedoPage::fillSlots(const Group &group, qint32 from, qint32 to)
{
    for (qint32 s = from; s <= to; ++s) {
        const QString key = slotKey(group, QString::number(s));
        if (read(key).isEmpty() && !write(key, QStringLiteral("0")))
            return;
    }
}

void TorpedoPage::Combo14_Click()
{
    const Group &group = m_groups[Reserve];
    // The slot count comes from the entry's position, while the text is what gets stored as the
    // count. Index 3 gives n = 4: slots 0 to 3 are filled where empty and 4 to 10 are blanked.
    const qint32 n = ui->Combo14->listIndex() + 1;
    // When the count cannot be written, the slot list and the slot keys stay as they were.
    if (!write(group.keyWord, ui->Combo14->text()))
        return;
    fillSlotList(group.slotList, QStringLiteral("备用鱼雷管"), n);
    fillSlots(group, 0, n - 1);
    for (qint32 s = n; s <= 10; ++s) {
        const QString key = slotKey(group, QString::number(s));
        if (!read(key).isEmpty() && !write(key, QString()))
            return;
    }
}

void TorpedoPage::Combo17_Click()
{
    const Group &group = m_groups[External];
    const qint32 n = ui->Combo17->listIndex() + 1;
    if (!write(group.keyWord, ui->Combo17->text()))
        return;
    fillSlotList(group.slotList, QStringLiteral("仓外鱼雷管"), n);
    fillSlots(group, 0, n - 1);
}
