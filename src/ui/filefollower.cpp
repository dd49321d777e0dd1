#include "filefollower.h"

#include <QDateTime>
#include <QFileInfo>

FileFollower::FileFollower(std::function<QStringList()> shownPaths, std::function<bool()> busy,
                           std::function<void()> changed, QObject *parent)
    : QObject(parent), m_shownPaths(std::move(shownPaths)), m_busy(std::move(busy)), m_changed(std::move(changed))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    connect(&m_settle, &QTimer::timeout, this, &FileFollower::settled);
}

void FileFollower::watch()
{
    if (m_watcher)
        return;
    m_watcher = std::make_unique<QFileSystemWatcher>();
    connect(m_watcher.get(), &QFileSystemWatcher::fileChanged, this, &FileFollower::heard);
    connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, this, &FileFollower::heard);
    if (!m_watched.isEmpty())
        m_watcher->addPaths(m_watched);
    if (changedSinceSeen())
        heard();
}

bool FileFollower::changedSinceSeen() const
{
    for (auto it = m_seen.cbegin(); it != m_seen.cend(); ++it)
        if (stampOf(it.key()) != it.value())
            return true;
    return false;
}

FileFollower::Stamp FileFollower::stampOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    // A rename over the file changes its metadata time, also when the new
    // content has the old size and modification time.
    return {true, info.size(), info.lastModified().toMSecsSinceEpoch(),
            info.fileTime(QFileDevice::FileMetadataChangeTime).toMSecsSinceEpoch()};
}

void FileFollower::follow()
{
    QStringList paths = m_shownPaths();
    paths.removeAll(QString());
    paths.removeDuplicates();

    // The folders too: a file replaced by a rename is another file, which a
    // watch on the old one never hears of, and a file not there yet can only
    // be heard of through its folder.
    QStringList watched;
    for (const QString &path : std::as_const(paths)) {
        const QFileInfo info(path);
        if (info.exists())
            watched << path;
        if (QFileInfo(info.path()).isDir())
            watched << info.path();
    }
    watched.removeDuplicates();
    watched.sort();
    if (watched != m_watched || m_heard) {
        if (m_watcher && !m_watcher->files().isEmpty())
            m_watcher->removePaths(m_watcher->files());
        if (m_watcher && !m_watcher->directories().isEmpty())
            m_watcher->removePaths(m_watcher->directories());
        if (m_watcher && !watched.isEmpty())
            m_watcher->addPaths(watched);
        m_watched = watched;
        m_heard = false;
    }

    m_seen.clear();
    for (const QString &path : std::as_const(paths))
        m_seen.insert(path, stampOf(path));
}

void FileFollower::heard()
{
    m_heard = true;
    m_settle.start();
}

void FileFollower::settled()
{
    // Not in the middle of an action (a handler's box waits): the action's
    // own reads and the page it shows would be changed under it.
    if (m_busy()) {
        m_settle.start();
        return;
    }
    if (changedSinceSeen())
        m_changed();
    follow();
}
