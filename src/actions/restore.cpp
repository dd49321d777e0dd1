#include "restore.h"

#include "actions/gameedit.h"
#include "actions/told.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Backups {
Result<void> restore(GameEdit &edit, BackupStore &store, const QList<BackupStore::Entry> &files)
{
    if (std::any_of(files.begin(), files.end(), [](const BackupStore::Entry &e) { return !e.reachable(); }))
        return edit.fail(Error{Error::Kind::Other, files.value(0).run, notRestorable(files)});
    std::vector<std::pair<QString, std::optional<QByteArray>>> changes;
    for (const BackupStore::Entry &e : files) {
        auto bytes = store.keptBytes(e, BackupStore::Side::Before);
        if (!bytes) {
            const Error &error = bytes.error();
            return edit.fail(error.cause == Error::Cause::KeptIsLink
                                 ? Error::of(Error::Kind::Read, error.file, Error::Cause::LinkNotRestored)
                                 : error.as(Error::Kind::Read));
        }
        // A folder that is gone is not made up, as for any other write.
        changes.emplace_back(e.original, *std::move(bytes));
    }
    // The entry being put back outlives the pruning after this restore,
    // however old it is.
    for (const BackupStore::Entry &e : files)
        store.protect(e.run);
    if (!files.isEmpty())
        edit.describe(restoreWords(files));
    return edit.replaceFiles(changes);
}
} // namespace Backups
