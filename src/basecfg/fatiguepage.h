#pragma once

#include <QObject>

#include <functional>

namespace Ui {
class Form1;
}
class Workspace;

// The crew fatigue switch: Check1 checked sets the fatigue coefficients to
// zero, cleared writes the defaults back.
class FatiguePage : public QObject {
    Q_OBJECT
public:
    FatiguePage(Ui::Form1 *ui, Workspace &ws, std::function<qint32()> timerTicks, QObject *parent);

    void Check1_Click();
    // Puts the default base configuration back from the pack beside the game.
    void Command1_Click();
    // Sets Check1 from the file's fatigue marker: cleared for the default,
    // checked for any other number; a marker that is missing or no number
    // says nothing, and nothing runs on it.
    void followMarker();
    // Shows the marker the file now holds, without running the switch.
    void reload();

private:
    Ui::Form1 *ui;
    Workspace &m_ws;
    std::function<qint32()> m_timerTicks;
};
