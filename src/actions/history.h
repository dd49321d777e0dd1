#pragma once

#include "history/backupstore.h"
#include "profile/codepage.h"
#include "storage/result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

class GameEdit;

// Undo and redo over the entries of a BackupStore. Replaying the entries
// oldest first gives two stacks: a change goes on the undo stack and empties
// the redo stack; an undo takes its entries off the undo stack and goes on
// the redo stack; a redo takes its undo off the redo stack and goes on the
// undo stack. Undoing or redoing is itself a new entry.
//
// What each entry kept is read through BackupStore::keptBytes(entry.files[i],
// Side::Before or Side::After): the bytes of every file before and after the
// action.
namespace History {

struct Stacks {
    QStringList undo, redo; // entry names, the top last
};
Stacks stacks(const QList<BackupStore::Run> &newestFirst);

// A file that was changed since the entry recorded what the action left:
// the keys that differ (ChangeList's words), none for a whole file.
struct Conflict {
    QString label; // "game:data/Cfg/basic.cfg"
    QStringList keys;
};

// What an undo or a redo will do, read and checked first.
struct Plan {
    BackupStore::Kind kind = BackupStore::Kind::Undo;
    QList<BackupStore::Run> taken; // newest first
    QString words;                 // "撤销：关闭船员疲劳"
    std::vector<std::pair<QString, std::optional<QByteArray>>> files; // put back, nothing: removed
    QList<Conflict> conflicts;     // files changed since: written only when forced
};

// The entry the next undo or redo takes back; nothing when there is none.
std::optional<BackupStore::Run> nextUndo(const BackupStore &store);
std::optional<BackupStore::Run> nextRedo(const BackupStore &store);

// An undo of the newest entry not undone, or, with `to`, of every entry from
// the newest down to `to` ("12", "#12") as one; each file gets the before of
// the oldest of them that touched it. Read under the game lock.
Result<Plan> planUndo(const BackupStore &store, const CodePage &codePage, const QString &to = QString());
// A redo of the newest undo not redone.
Result<Plan> planRedo(const BackupStore &store, const CodePage &codePage);
// Writes the plan as one change of `edit`, its own entry (call edit.end());
// the edit's failure when it could not.
Result<void> carryOut(GameEdit &edit, BackupStore &store, const Plan &plan);

} // namespace History
