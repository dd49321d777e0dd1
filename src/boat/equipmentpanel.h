#pragma once

#include "ui/shownvalues.h"

#include <QObject>
#include <QString>

namespace Ui {
class BoatPage;
}
class Workspace;

// Equipment dates: the pieces of one category are listed and all given the
// chosen year at once.
class EquipmentPanel : public QObject {
    Q_OBJECT
public:
    EquipmentPanel(Ui::BoatPage *ui, Workspace &ws, QObject *parent);

    void Combo12_Click();
    void Combo13_Click();
    void Command3_Click();
    // Shows the pieces the file now holds for the category on screen.
    void reload();

private:
    // Lists the category's pieces, and remembers them.
    void list();

    Ui::BoatPage *ui;
    Workspace &m_ws;
    ShownValues m_shown; // the pieces listed: the year goes to each of them
};
