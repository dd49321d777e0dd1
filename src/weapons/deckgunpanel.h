#pragma once

#include "ui/shownvalues.h"

#include <QObject>
#include <QString>

#include <optional>

namespace Ui {
class WeaponsPage;
}
class Workspace;

// Deck guns: the date from which a gun is available (written when picked)
// and the stock of each shell kind it carries (written by Command2).
class DeckGunPanel : public QObject {
    Q_OBJECT
public:
    DeckGunPanel(Ui::WeaponsPage *ui, Workspace &ws, QObject *parent);

    void Combo9_Click();
    void Combo10_Click();
    void Combo11_Click();
    void Text1_Click();
    void Command2_Click();

    // The year and month list entries that a stored date names, if any.
    static std::optional<int> Subyear(const QString &year);
    static std::optional<int> SubMouth(const QString &month);

    // Shows what the file now holds for the gun on screen.
    void reload();

private:
    // Shows the gun's date and stocks; `choose`: as the gun's choice does,
    // choosing the date's entries whose text is the stored one (which writes
    // them back unchanged).
    void show(bool choose);

    Ui::WeaponsPage *ui;
    Workspace &m_ws;
    qint32 GunIndex = 0; // the gun whose AMMO_TYPE section the date and stock handlers use
    ShownValues m_shown; // the gun's stocks as shown or last saved
};
