#include "recovery.h"

#include "actions/gamefiles.h"
#include "actions/told.h"
#include "history/backupstore.h"
#include "storage/folders.h"
#include "storage/gamelock.h"
#include "storage/gamepaths.h"
#include "storage/journal.h"

#include <QDir>

namespace {
// Under the game's lock, with no change of it left unfinished.
void clearLeftovers(const StorageFolders &storage, const QString &gameDir, const QString &careersFolder,
                    const QString &mirror)
{
    QStringList folders;
    for (const QString &folder : GameFiles::writtenFolders()) {
        folders << GamePaths::resolve(gameDir, folder);
        if (!mirror.isEmpty())
            folders << GamePaths::resolve(mirror, folder);
    }
    if (!careersFolder.isEmpty()) {
        const QDir careers(GamePaths::resolve(QString(), careersFolder));
        for (const QString &career : careers.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            folders << careers.filePath(career);
    }
    Journal::removeStaleTemporaries(folders, storage);
    BackupStore(gameDir, careersFolder, storage.backups()).removeLeftovers();
}
} // namespace

QStringList recoverInterruptedChanges(
    const StorageFolders &storage, const QString &gameDir, const QString &careersFolder,
    const VirtualStore &virtualStore, std::optional<Error> *busy,
    const std::function<void(const QString &folder, const std::optional<GameLock::Holder> &holder)> &waiting,
    bool *unfinished, Leftovers leftovers)
{
    QStringList roots{QDir(gameDir).absolutePath()};
    if (!careersFolder.isEmpty())
        roots << QDir(careersFolder).absolutePath();
    // A change of a game file's copy is a change of the game's.
    const QString mirror = virtualStore.mirror(gameDir);
    if (!mirror.isEmpty())
        roots << mirror;
    // Not while another writer is at work on this game: its journal, its
    // temporary files and the run it writes into are its own. Should it hold
    // on past the wait, the change that follows says so, and the next start
    // recovers. A lock that cannot be made at all keeps nobody out, and is no
    // reason to leave a change torn.
    const auto lock =
        GameLock::take(storage.locks(), {gameDir, careersFolder}, recoveryDoing(), waiting);
    if (!lock && lock.error().kind == Error::Kind::Busy) {
        if (busy)
            *busy = lock.error();
        return {};
    }
    std::vector<Journal::Problem> problems, notDone;
    Journal::recover(storage, roots, &problems, &notDone);
    if (!notDone.empty()) {
        // Nothing else of this game is touched, not even its leftovers,
        // until the change is finished.
        if (unfinished)
            *unfinished = true;
        return problemTexts(problems) + problemTexts(notDone);
    }
    if (leftovers == Leftovers::Now)
        clearLeftovers(storage, gameDir, careersFolder, mirror);
    return problemTexts(problems);
}

void removeLeftovers(
    const StorageFolders &storage, const QString &gameDir, const QString &careersFolder,
    const VirtualStore &virtualStore,
    const std::function<void(const QString &folder, const std::optional<GameLock::Holder> &holder)> &waiting)
{
    // Tried once: a window does not stop for leftovers, and another writer
    // at work leaves them for the next start.
    const auto lock =
        GameLock::take(storage.locks(), {gameDir, careersFolder}, recoveryDoing(), waiting, QDeadlineTimer(0));
    if (!lock && lock.error().kind == Error::Kind::Busy)
        return;
    clearLeftovers(storage, gameDir, careersFolder, virtualStore.mirror(gameDir));
}
