#pragma once

#include <QString>

#include <optional>

// The game is another writer: it keeps a career in memory and writes it
// when it saves, over whatever the editor changed meanwhile. Found by the
// program a process runs, never by what it merely has open or works in (a
// terminal, a file manager), and never this editor or another copy of it,
// which players put into the game folder too.
namespace RunningGame {

struct Process {
    qint64 pid = 0;
    QString program; // the executable as the system names it
};

// A process whose program is inside the game folder: its executable, or,
// for a game run by Wine or Proton, the Windows program its command line
// names (its drives mapped through the prefix's dosdevices). Nothing when
// none runs.
std::optional<Process> find(const QString &gameDir);

} // namespace RunningGame
