#pragma once

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

// Watches the files the window shows, so that a change made by another
// program (a script, the game, a second window) shows without a click. The
// changes of a moment are taken together; a file replaced by a rename is
// watched again under its name. What the window wrote itself is no change:
// the files are remembered as each of its actions left them.
class FileFollower : public QObject {
    Q_OBJECT
public:
    // How long the files must stay quiet before the change is shown: a
    // writer replaces a file in a few steps, and a script often changes
    // several in a row.
    static constexpr int settleMs = 300;

    // `shownPaths`: the files shown now, as found on disk. `busy`: an action
    // is under way, the change waits for its end. `changed`: shows the files
    // anew, writing nothing.
    FileFollower(std::function<QStringList()> shownPaths, std::function<bool()> busy,
                 std::function<void()> changed, QObject *parent = nullptr);

    // Watches the files shown now, as they are now.
    void follow();
    // Starts the watch, for the files the last follow() found; one changed
    // since then is heard of at once. Until then follow() only takes note:
    // the watcher is no part of showing the window.
    void watch();

private:
    struct Stamp {
        bool exists = false;
        qint64 size = 0;
        qint64 modified = 0;
        qint64 metadataChanged = 0;
        bool operator!=(const Stamp &o) const
        {
            return exists != o.exists || size != o.size || modified != o.modified || metadataChanged != o.metadataChanged;
        }
    };
    static Stamp stampOf(const QString &path);
    // Whether a shown file is no longer as the window last saw it.
    bool changedSinceSeen() const;

    void heard();
    void settled();

    std::function<QStringList()> m_shownPaths;
    std::function<bool()> m_busy;
    std::function<void()> m_changed;
    std::unique_ptr<QFileSystemWatcher> m_watcher; // once watch() was asked
    QTimer m_settle;
    QStringList m_watched;        // the files and their folders, as given to the watcher
    QHash<QString, Stamp> m_seen; // each shown file as the window last saw it
    bool m_heard = false;         // the watcher spoke since the paths were given
};
