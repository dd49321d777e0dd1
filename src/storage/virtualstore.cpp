#include "virtualstore.h"

#include "gamepaths.h"

#include <QDir>

#include <algorithm>

namespace {
// Windows paths: "\" is a separator wherever this runs (fromNativeSeparators
// would keep it off Windows).
QString slashes(const QString &path)
{
    QString p = path;
    return p.replace(u'\\', u'/');
}

// A network path ("//server/share/..."), which Windows never redirects.
bool onShare(const QString &path) { return slashes(path).startsWith(QLatin1String("//")); }

// "/" separators, no "." or "..", no trailing "/" but at a drive's or the
// file system's root. A path that is neither rooted nor on a drive is taken
// from the working folder.
QString cleanFolder(const QString &folder)
{
    QString f = slashes(folder);
    const bool drive = f.size() >= 2 && f[1] == u':' && f[0].isLetter();
    if (!drive && !f.startsWith(u'/'))
        f = QDir(f).absolutePath();
    return QDir::cleanPath(f);
}

// Windows names are compared without regard to case; so is the store's
// own path logic everywhere, to be the same in the tests on Linux.
bool within(const QString &path, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    if (path.compare(folder, Qt::CaseInsensitive) == 0)
        return true;
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    return path.startsWith(prefix, Qt::CaseInsensitive);
}
} // namespace

VirtualStore::VirtualStore(QString root, QStringList redirected)
    : m_root(root.isEmpty() ? QString() : cleanFolder(root))
{
    for (const QString &folder : redirected)
        if (!folder.isEmpty() && !onShare(folder))
            m_redirected << cleanFolder(folder);
}

QString VirtualStore::mirror(const QString &folder) const
{
    if (m_root.isEmpty() || folder.isEmpty() || onShare(folder))
        return QString();
    const QString f = cleanFolder(folder);
    if (std::none_of(m_redirected.begin(), m_redirected.end(), [&](const QString &r) { return within(f, r); }))
        return QString();
    QString rest = f;
    if (rest.size() >= 2 && rest[1] == u':')
        rest = rest.mid(2);
    if (!rest.startsWith(u'/'))
        return QString();
    return QDir::cleanPath(m_root + rest);
}

QString VirtualStore::copyOf(const QString &gameDir, const QString &path) const
{
    const QString folder = mirror(gameDir);
    if (folder.isEmpty())
        return QString();
    const QString p = slashes(path);
    if (p.startsWith(u'/') || (p.size() >= 2 && p[1] == u':'))
        return QString();
    // Each name below the store's root as it is on disk, as the game's own
    // folders are looked up: the copy's path is the one the journal, the
    // locks and the backups see.
    QString below = folder.mid(m_root.size());
    while (below.startsWith(u'/'))
        below.remove(0, 1);
    const QString copy = GamePaths::resolve(m_root, below.isEmpty() ? p : below + u'/' + p);
    return GamePaths::isPlainFile(copy) ? copy : QString();
}
