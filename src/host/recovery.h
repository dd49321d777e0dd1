#pragma once

#include <QString>

// At every start, before anything is read: changes of several files that a
// crash or a power cut interrupted are finished (or dropped, when they had
// not begun), and the temporary files of saves that never ended are removed
// from the game's folders and the careers. `careersFolder` may be empty.
void recoverInterruptedChanges(const QString &gameDir, const QString &careersFolder);
// The same for the folder of one file (the ini command).
void recoverInterruptedChangesIn(const QString &folder);
