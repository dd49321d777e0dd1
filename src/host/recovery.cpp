#include "recovery.h"

#include "actions/gamefiles.h"
#include "storage/folders.h"
#include "storage/gamelock.h"
#include "storage/gamepaths.h"
#include "storage/journal.h"

#include <QDir>

std::optional<GameLock::Refusal> recoverInterruptedChanges(
    const QString &gameDir, const QString &careersFolder,
    const std::function<void(const QString &folder, const std::optional<GameLock::Holder> &holder)> &waiting)
{
    {
        // Not while another writer is at work on this game: its journal is
        // its own. Should it hold on past the wait, the change that follows
        // says so, and the next start recovers. A lock that cannot be made at
        // all keeps nobody out, and is no reason to leave a change torn.
        GameLock::Refusal refusal;
        const auto lock = GameLock::take(StorageFolders(Journal::dataFolder()).locks(), {gameDir, careersFolder},
                                         QStringLiteral("恢复中断的修改"), &refusal, waiting);
        if (!lock && refusal.busy)
            return refusal;
        Journal::recover();
    }
    QStringList folders;
    for (const QString &folder : GameFiles::writtenFolders())
        folders << GamePaths::resolve(gameDir, folder);
    if (!careersFolder.isEmpty()) {
        const QDir careers(GamePaths::resolve(QString(), careersFolder));
        for (const QString &career : careers.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            folders << careers.filePath(career);
    }
    Journal::removeStaleTemporaries(folders);
    return std::nullopt;
}

void recoverInterruptedChangesIn(const QString &folder)
{
    Journal::recover();
    Journal::removeStaleTemporaries({folder});
}
