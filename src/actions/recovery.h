#pragma once

#include "storage/folders.h"
#include "storage/gamelock.h"
#include "storage/virtualstore.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// At every start, before anything is read: changes of several files that a
// crash or a power cut interrupted are finished (or dropped, when they had
// not begun), and the temporary files of saves that never ended are removed
// from the game's folders and the careers. `careersFolder` may be empty.
// The game's copies in `virtualStore` belong to the game folder.
// Done under the game's lock: when another writer holds it past the wait,
// nothing is recovered and `*busy` says who (`waiting` is told once when
// the wait begins). Returns what the player should be told: journals that
// were set aside, and a change that could not be finished, which keeps its
// journal and sets `*unfinished`: then nothing else of the game is touched.
// With `leftovers` Later the temporary files are left for removeLeftovers().
enum class Leftovers { Now, Later };
QStringList recoverInterruptedChanges(
    const StorageFolders &folders, const QString &gameDir, const QString &careersFolder,
    const VirtualStore &virtualStore, std::optional<Error> *busy = nullptr,
    const std::function<void(const QString &folder, const std::optional<GameLock::Holder> &holder)> &waiting = {},
    bool *unfinished = nullptr, Leftovers leftovers = Leftovers::Now);
// The temporary files alone, under the game's lock; nothing when another
// writer holds it (tried once, without a wait: the next start removes them). Nobody reads
// them, so a window removes them once it is up, not on its way there.
void removeLeftovers(
    const StorageFolders &folders, const QString &gameDir, const QString &careersFolder,
    const VirtualStore &virtualStore,
    const std::function<void(const QString &folder, const std::optional<GameLock::Holder> &holder)> &waiting = {});
