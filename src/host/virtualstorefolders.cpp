/*
 * Locates the per-user folder where Windows keeps redirected writes and turns the game files found
 * there into a message for the player. find() builds the store, copies() asks it about each file
 * the game writes, and notice() hands the hits on for wording. An empty store passes through as
 * empty lists, so callers need no platform check.
 */
#include "virtualstorefolders.h"

#include "actions/gamefiles.h"
#include "actions/told.h"
#include "storage/gamepaths.h"

#include <QDir>
#include <QFileInfo>

#ifdef _WIN32
#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#endif

namespace VirtualStoreFolders {

namespace {
#ifdef _WIN32
QString knownFolder(REFKNOWNFOLDERID id, const char *variable)
{
    PWSTR path = nullptr;
    QString out;
    // Not created, not checked: only where it is.
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path)
        out = QString::fromWCharArray(path);
    // The shell allocates this buffer and leaves freeing it to the caller, even when the call
    // fails; null is accepted.
    CoTaskMemFree(path);
    if (out.isEmpty())
        out = qEnvironmentVariable(variable);
    return out.isEmpty() ? QString() : QDir::fromNativeSeparators(out);
}
#endif
} // namespace

VirtualStore find()
{
#ifdef _WIN32
    const QString local = knownFolder(FOLDERID_LocalAppData, "LOCALAPPDATA");
    if (local.isEmpty())
        return VirtualStore();
    const QString root = local + QStringLiteral("/VirtualStore");
    if (!QFileInfo(root).isDir())
        return VirtualStore();
    QStringList redirected;
    redirected << knownFolder(FOLDERID_ProgramFiles, "ProgramFiles")
               << knownFolder(FOLDERID_ProgramFilesX86, "ProgramFiles(x86)")
               << knownFolder(FOLDERID_Windows, "SystemRoot") << knownFolder(FOLDERID_ProgramData, "ProgramData");
    // A folder that neither the system nor its variable names came back empty; it must not enter
    // the list as a prefix.
    redirected.removeAll(QString());
    return VirtualStore(root, redirected);
#else
    return VirtualStore();
#endif
}

QStringList copies(const VirtualStore &store, const QString &gameDir)
{
    QStringList out;
    if (store.isEmpty() || store.mirror(gameDir).isEmpty())
        return out;
    for (const QString &file : GameFiles::writtenFiles())
        if (const QString copy = store.copyOf(gameDir, file); !copy.isEmpty())
            out << copy;
    return out;
}

QStringList notice(const VirtualStore &store, const QString &gameDir)
{
    const QStringList found = copies(store, gameDir);
    if (found.isEmpty())
        return {};
    const QString folder = GamePaths::resolve(QString(), store.mirror(gameDir));
    QStringList relative;
    // Worked out from the path text alone: with folder C:/a, the copy C:/a/b/c.ini is listed as
    // b/c.ini.
    for (const QString &copy : found)
        relative << QDir(folder).relativeFilePath(copy);
    return virtualStoreNotice(folder, relative);
}

} // namespace VirtualStoreFolders
