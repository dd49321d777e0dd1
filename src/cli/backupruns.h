#pragma once

#include "cli/command.h"
#include "history/backupstore.h"

#include <QList>
#include <QStringList>

#include <optional>

// What `backups` and `history` share: an entry named by its id, its files
// named by their labels, and the change list of `diff`.

// The run `id` names; nothing, told, when it names none.
std::optional<BackupStore::Run> runNamed(const Call &call, const BackupStore &store, const QString &id);

// The files of a run that the labels name (as `backups list RUN` prints
// them), every file for no label; nothing, told, when one names none.
std::optional<QList<BackupStore::Entry>> filesNamed(const Call &call, const BackupStore::Run &run,
                                                    const QStringList &labels);

// `backups diff RUN [FILE...]`, `history diff ID [FILE...]`: the change
// list, a line a change. A file that cannot be compared is named on the
// error output, and the exit status says so.
int diff(const Call &call);
