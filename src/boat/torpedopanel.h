#pragma once

#include "actions/gamefiles.h"
#include "ui/shownvalues.h"

#include <QObject>
#include <QString>

namespace Ui {
class BoatPage;
}
class DropDown;
class Workspace;

// The torpedo loadout of each boat type and period: boat (Combo1), period
// (Combo2), then a slot and its torpedo type in one of four groups. A type
// choice is written at once.
class TorpedoPanel : public QObject {
    Q_OBJECT
public:
    TorpedoPanel(Ui::BoatPage *ui, Workspace &ws, QObject *parent);

    void Combo1_Click();
    void Combo2_Click();
    void Combo3_Click();
    void Combo4_Click();
    void Combo5_Click();
    void Combo6_Click();
    void Combo7_Click();
    void Combo8_Click();
    void Combo14_Click();
    void Combo17_Click();
    void Combo18_Click();
    void Combo19_Click();

    // Refill the forward, reserve, extra and external slot lists with n
    // numbered entries each, nothing chosen.
    void P1(qint32 n);
    void P2(qint32 n);
    void P3(qint32 n);
    void P4(qint32 n);

    // Shows what the file now holds for the boat and period on screen.
    void reload();

private:
    // One group of slots: its lists and its wording.
    struct Group {
        DropDown *slotList;
        DropDown *typeList;
        QString entryWording;
    };
    using GroupId = GameFiles::Torpedo::Group;
    static constexpr GroupId Forward = GameFiles::Torpedo::Forward, Reserve = GameFiles::Torpedo::Reserve,
                             Extra = GameFiles::Torpedo::Extra, External = GameFiles::Torpedo::External;

    void fillSlotList(DropDown *list, const QString &wording, qint32 n);
    void slotChosen(GroupId id);
    void typeChosen(GroupId id);
    void countChosen(GroupId id, DropDown *countList, const QString &wording);
    static qint32 count(const QString &value);
    // What the player sees of the period: its year and the groups' counts.
    void rememberPeriod();
    QString countName(GroupId id) const;
    QString slotName(GroupId id, int slot) const;
    // Before a write to a group: true when the period, the group's count and
    // the slot (none: -1) are still as shown, or the player says to write
    // anyway; else the page shows the file again.
    bool stillAsShown(GroupId id, int slot);
    // The boat type and period on screen, and a group's title: the words of
    // what a choice wrote.
    QString shownPeriod() const;
    QString groupTitle(GroupId id) const;

    Ui::BoatPage *ui;
    Workspace &m_ws;
    Group m_groups[4];
    // The boat type and period whose section and keys the slot handlers use.
    GameFiles::Boat BoatIndex = GameFiles::Boat::IIA;
    qint32 PeriodIndex = 0;
    ShownValues m_shown; // the period, its counts and the slots as shown
};
