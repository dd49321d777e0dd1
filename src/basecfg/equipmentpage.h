#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace Ui {
class Form1;
}
class Workspace;

// Equipment dates: the pieces of one category are listed and all given the
// chosen year at once.
class EquipmentPage : public QObject {
    Q_OBJECT
public:
    EquipmentPage(Ui::Form1 *ui, Workspace &ws, QObject *parent);

    void Combo12_Click();
    void Combo13_Click();
    void Command3_Click();

    // The piece numbers of a category section, in listing order: "0".."9",
    // then "00".."99" in an EQUIP section; "0".."9" in a SPECIAL section.
    static QStringList pieceNumbers(bool special);

private:
    bool special() const;
    QString section() const;

    Ui::Form1 *ui;
    Workspace &m_ws;
};
