#include "recovery.h"

#include "actions/backups.h"
#include "actions/gamefiles.h"
#include "storage/gamepaths.h"
#include "storage/journal.h"

#include <QDir>

void recoverInterruptedChanges(const QString &gameDir, const QString &careersFolder)
{
    Journal::recover();
    QStringList folders;
    for (const QString &folder : GameFiles::writtenFolders())
        folders << GamePaths::resolve(gameDir, folder);
    if (!careersFolder.isEmpty()) {
        const QDir careers(GamePaths::resolve(QString(), careersFolder));
        for (const QString &career : careers.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            folders << careers.filePath(career);
    }
    Journal::removeStaleTemporaries(folders);
    BackupStore(gameDir, careersFolder).removeLeftovers();
}

void recoverInterruptedChangesIn(const QString &folder)
{
    Journal::recover();
    Journal::removeStaleTemporaries({folder});
}
