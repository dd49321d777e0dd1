#pragma once

#include "history/backupstore.h"
#include "storage/result.h"

#include <QList>

class GameEdit;

namespace Backups {
// Puts kept files back as one change: every copy is read and checked first;
// a file that did not exist is removed. What is replaced is kept first, in
// the restore's own entry, so that the restore can be taken back. Nothing is put back
// when one of the files cannot be (see Entry::reach), or when a copy
// is a link or lies below one. The failure is the one the edit records.
Result<void> restore(GameEdit &edit, BackupStore &store, const QList<BackupStore::Entry> &files);
} // namespace Backups
