#pragma once

#include <QObject>

#include <functional>

namespace Ui {
class WeaponsPage;
}
class Workspace;

// The crew fatigue switch: Check1 checked sets the fatigue coefficients to
// zero, cleared writes the defaults back.
class FatiguePanel : public QObject {
    Q_OBJECT
public:
    FatiguePanel(Ui::WeaponsPage *ui, Workspace &ws, std::function<qint32()> timerTicks, QObject *parent);

    void Check1_Click();
    // Sets Check1 from the file's fatigue marker: cleared for the default,
    // checked for any other number; a marker that is missing or no number
    // says nothing. When the box changes, the switch runs as on a click.
    void followMarker();
    // Shows the marker the file now holds, without running the switch.
    void reload();

private:
    Ui::WeaponsPage *ui;
    Workspace &m_ws;
    std::function<qint32()> m_timerTicks;
};
