#pragma once

#include "storage/gamelock.h"

#include <QString>

#include <functional>
#include <optional>

// At every start, before anything is read: changes of several files that a
// crash or a power cut interrupted are finished (or dropped, when they had
// not begun), and the temporary files of saves that never ended are removed
// from the game's folders and the careers. `careersFolder` may be empty.
// Done under the game's lock: when another writer holds it past the wait,
// nothing is recovered and the refusal is returned. `waiting` is told once
// when the wait begins.
std::optional<GameLock::Refusal> recoverInterruptedChanges(
    const QString &gameDir, const QString &careersFolder,
    const std::function<void(const QString &folder, const std::optional<GameLock::Holder> &holder)> &waiting = {});
// The same for the folder of one file (the ini command).
void recoverInterruptedChangesIn(const QString &folder);
