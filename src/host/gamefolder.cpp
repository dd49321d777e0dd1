/*
 * Settles which folder is the game's and finds which of the folders the editor writes in refuse
 * writing. The lookup takes the remembered folder and the question to the player as arguments, so
 * it touches neither the configuration nor the screen itself. The stored folder is only a
 * candidate: it is tested again at each lookup, since the game may have moved. The write check
 * follows the VirtualStore, probing the copies' folder where that is the one written.
 */
#include "gamefolder.h"

#include "actions/told.h"
#include "actions/gamefiles.h"
#include "host/virtualstorefolders.h"
#include "storage/gamepaths.h"
#include "storage/sysfile.h"
#include "storage/writeprobe.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
const QString key = QStringLiteral("gameDir");

QSettings userConfiguration() { return QSettings(QStringLiteral("Saltmere"), QStringLiteral("saltmere-edit")); }
} // namespace

namespace GameFolder {

bool holdsGame(const QString &dir) { return !dir.isEmpty() && GamePaths::fileExists(dir, GameFiles::basicCfg); }

QString find(const Settings &settings, const QString &remembered, const std::function<QString()> &choose)
{
    // A given folder is returned even when it holds no game, so a mistyped option is not silently
    // replaced by another installation.
    if (settings.gameDirGiven || holdsGame(settings.gameDir))
        return settings.gameDir;
    if (holdsGame(remembered))
        return QDir(remembered).absolutePath();
    const QString chosen = choose ? choose() : QString();
    // A cancelled or wrong choice falls back to the working folder, so the result may hold no game
    // and callers must test it.
    return holdsGame(chosen) ? QDir(chosen).absolutePath() : settings.gameDir;
}

QString remembered() { return userConfiguration().value(key).toString(); }

void remember(const QString &dir)
{
    // Written only when it changes: most starts need no write at all.
    QSettings settings = userConfiguration();
    // A relative path would mean another folder when the next start has a different working
    // folder.
    const QString absolute = QDir(dir).absolutePath();
    if (settings.value(key).toString() != absolute)
        settings.setValue(key, absolute);
}

namespace {
// The folder of the store that holds copies of every file the editor writes
// in the game's `folder`; empty when one of them has none.
QString copiesFolder(const VirtualStore &virtualStore, const QString &gameDir, const QString &folder)
{
    QString copies;
    for (const QString &file : VirtualStoreFolders::gameFiles()) {
        // Cleaned and compared without case, so data/cfg/basic.cfg counts as a file of
        // "Data/Cfg/".
        if (QDir::cleanPath(QFileInfo(file).path()).compare(QDir::cleanPath(folder), Qt::CaseInsensitive) != 0)
            continue;
        const QString copy = virtualStore.copyOf(gameDir, file);
        // One file without a copy is enough to give up: the caller then probes the game's own
        // folder.
        if (copy.isEmpty())
            return QString();
        copies = QFileInfo(copy).path();
    }
    return copies;
}
} // namespace

QList<Unwritable> unwritable(const QString &gameDir, const QString &careersFolder, const VirtualStore &virtualStore)
{
    QStringList folders;
    for (const QString &folder : GameFiles::writtenFolders()) {
        const QString copies = virtualStore.isEmpty() ? QString() : copiesFolder(virtualStore, gameDir, folder);
        folders << (copies.isEmpty() ? GamePaths::resolve(gameDir, folder) : copies);
    }
    if (!careersFolder.isEmpty())
        folders << QDir::cleanPath(GamePaths::resolve(QString(), careersFolder));
    // Different names can resolve to one path, which is to be probed and reported once.
    folders.removeDuplicates();
    QList<Unwritable> out;
    for (const QString &folder : folders) {
        using R = WriteProbe::Refusal;
        const WriteProbe::Answer probe = WriteProbe::folder(folder);
        QString reason;
        switch (probe.refusal) {
        case R::None:
        case R::Missing:
            // This continues the loop over folders, so a writable or missing folder adds no entry.
            continue;
        case R::ReadOnlyMark:
            reason = QStringLiteral("文件夹是只读的");
            break;
        case R::NoPermission:
            reason = QStringLiteral("没有写入这个文件夹的权限");
            break;
        case R::NeedsAdministrator:
            reason = QStringLiteral("需要管理员权限才能写入（例如游戏装在 Program Files 里）");
            break;
        case R::ReadOnlyFileSystem:
            reason = QStringLiteral("磁盘或文件系统是只读的");
            break;
        case R::Other:
            reason = systemReason(probe.code);
            break;
        }
        out.append({folder, reason, probe.refusal == R::NeedsAdministrator});
    }
    return out;
}

} // namespace GameFolder
