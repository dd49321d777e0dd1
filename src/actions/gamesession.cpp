#include "gamesession.h"

#include "actions/gamefiles.h"
#include "actions/told.h"
#include "storage/gamepaths.h"
#include "storage/sysfile.h"
#include "storage/writeprobe.h"

#include <QDir>
#include <QFileInfo>

GameSession::GameSession(GamePlace place, const CodePage &codePage, const QString &doing, const Waiting &waiting,
                         Leftovers leftovers)
    : m_place(std::move(place)), m_codePage(codePage),
      m_problems(recoverInterruptedChanges(m_place.folders, m_place.gameDir, m_place.careersFolder,
                                           m_place.virtualStore, &m_busy, waiting, &m_unfinished, leftovers)),
      m_unwritable(unwritableFolders(m_place.gameDir, m_place.careersFolder, m_place.virtualStore)),
      m_backups(m_place.gameDir, m_place.careersFolder, m_place.folders.backups()), m_edit(lookup())
{
    m_backups.setVirtualStore(m_place.virtualStore);
    m_edit.setBackups(&m_backups);
    m_edit.lockFolders({m_place.gameDir, m_place.careersFolder}, doing);
    m_edit.onWait = waiting;
    // Where the window only shows, a command writes nothing either: a folder
    // without write bits is the player's mark also for root.
    if (!m_unwritable.isEmpty())
        m_edit.setReadOnly(m_unwritable.first().error());
}

void GameSession::removeLeftovers()
{
    // Busy at the opening: nothing of the game was recovered, so nothing is
    // known to be finished, and its holder would only be waited for again.
    // The next start removes them.
    if (!m_unfinished && !m_busy)
        ::removeLeftovers(m_place.folders, m_place.gameDir, m_place.careersFolder, m_place.virtualStore,
                          m_edit.onWait);
}

ProfileSession GameSession::lookup() const
{
    return ProfileSession(m_place.gameDir, m_codePage, m_place.folders, m_place.virtualStore);
}

namespace {
// The folder of the store that holds copies of every file the editor writes
// in the game's `folder`; empty when one of them has none.
QString copiesFolder(const VirtualStore &virtualStore, const QString &gameDir, const QString &folder)
{
    QString copies;
    for (const QString &file : GameFiles::writtenFiles()) {
        // Only files directly in `folder` count, compared without case and after cleaning, so
        // "./data/Cfg" and "data/cfg" match.
        if (QDir::cleanPath(QFileInfo(file).path()).compare(QDir::cleanPath(folder), Qt::CaseInsensitive) != 0)
            continue;
        const QString copy = virtualStore.copyOf(gameDir, file);
        // One file without a copy is enough to give up: that file would still be written in the
        // game's folder, so that is the folder to probe.
        if (copy.isEmpty())
            return QString();
        copies = QFileInfo(copy).path();
    }
    return copies;
}
} // namespace

QList<GameSession::Unwritable> GameSession::unwritableFolders(const QString &gameDir, const QString &careersFolder,
                                                              const VirtualStore &virtualStore)
{
    QStringList folders;
    for (const QString &folder : GameFiles::writtenFolders()) {
        const QString copies = virtualStore.isEmpty() ? QString() : copiesFolder(virtualStore, gameDir, folder);
        folders << (copies.isEmpty() ? GamePaths::resolve(gameDir, folder) : copies);
    }
    if (!careersFolder.isEmpty())
        folders << QDir::cleanPath(GamePaths::resolve(QString(), careersFolder));
    folders.removeDuplicates();
    QList<Unwritable> out;
    for (const QString &folder : folders) {
        using R = WriteProbe::Refusal;
        const WriteProbe::Answer probe = WriteProbe::folder(folder);
        Error::Cause cause = Error::Cause::System;
        switch (probe.refusal) {
        case R::None:
        case R::Missing:
            continue;
        case R::ReadOnlyMark:
            cause = Error::Cause::FolderReadOnlyMark;
            break;
        case R::NoPermission:
            cause = Error::Cause::FolderNoPermission;
            break;
        case R::NeedsAdministrator:
            cause = Error::Cause::FolderNeedsAdministrator;
            break;
        case R::ReadOnlyFileSystem:
            cause = Error::Cause::ReadOnlyFileSystem;
            break;
        case R::Other:
            break;
        }
        out.append({folder, cause, probe.code, probe.refusal == R::NeedsAdministrator});
    }
    return out;
}
