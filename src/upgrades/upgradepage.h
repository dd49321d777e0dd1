#pragma once

#include <QObject>

namespace Ui {
class Form1;
}
class Workspace;
struct Upgrade;

// Hull armour (Frame8), speed (Frame10) and torpedo power (Frame7): each
// button replaces whole game files with the raised or the default copies
// from a pack beside the game.
class UpgradePage : public QObject {
    Q_OBJECT
public:
    UpgradePage(Ui::Form1 *ui, Workspace &ws, QObject *parent);

    void Combo20_Click();
    void Combo16_Click();
    void Command12_Click();
    void Command11_Click();
    void Command7_Click();
    void Command8_Click();
    void Command5_Click();
    void Command6_Click();

private:
    void apply(const Upgrade &upgrade);

    Ui::Form1 *ui;
    Workspace &m_ws;
};
