#pragma once

#include <QString>

#include <functional>
#include <optional>

class QObject;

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
// The same, with the editor's own program (which is never the game) given:
// safe on any thread, where the application object may not be asked.
std::optional<Process> find(const QString &gameDir, const QString &ownProgram);

// find() on a thread of its own, its answer handed to `then` on the thread
// of `context`, once; never once `context` is gone. The window asks so when
// it is up: walking /proc takes the kernel a millisecond or two for a few
// hundred processes, and the window is not made any sooner for waiting on
// it, nor for a second thread while it is being made (every allocation then
// takes the allocator's lock).
void findThen(const QString &gameDir, QObject *context, std::function<void(const std::optional<Process> &)> then);

} // namespace RunningGame
