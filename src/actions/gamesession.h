#pragma once

#include "actions/gameedit.h"
#include "actions/recovery.h"
#include "history/backupstore.h"
#include "profile/codepage.h"
#include "storage/folders.h"
#include "storage/gamelock.h"
#include "storage/virtualstore.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Where a game is, as the host found it on this machine: the settings, the
// documents folder, the environment. Nothing below the host reads those.
struct GamePlace {
    QString gameDir;
    QString careersFolder; // absolute; empty when there is none
    VirtualStore virtualStore;
    StorageFolders folders; // the program's journals, locks and backups
};

// A game folder opened for work, once, by whatever works on it: the window,
// a command, `ini` on a game's file, the benchmark, the tests. Opening
// finishes what a crash left behind under the game's lock, finds the folders
// the editor may not write in (then it only reads), and makes the one edit
// every action runs in, holding the game's and the careers' locks, with its
// history.
class GameSession {
public:
    using Waiting = std::function<void(const QString &folder, const std::optional<GameLock::Holder> &holder)>;

    // `doing` tells another writer that waits who is in the way; `waiting`
    // is told when this one waits for another, at the opening or later.
    // With `leftovers` Later, the temporary files that saves which never
    // ended left are removed by removeLeftovers(), not by the opening.
    GameSession(GamePlace place, const CodePage &codePage, const QString &doing, const Waiting &waiting = {},
                Leftovers leftovers = Leftovers::Now);
    GameSession(const GameSession &) = delete;
    GameSession &operator=(const GameSession &) = delete;

    const GamePlace &place() const { return m_place; }
    const QString &gameDir() const { return m_place.gameDir; }
    const QString &careersFolder() const { return m_place.careersFolder; }
    const CodePage &codePage() const { return m_codePage; }

    // What the opening's recovery tells the player: journals set aside, a
    // change it could not finish.
    const QStringList &problems() const { return m_problems; }
    // Another writer held the game past the wait: nothing was recovered.
    const std::optional<Error> &busy() const { return m_busy; }
    // A change a crash interrupted could not be finished: nothing else of
    // the game may be touched.
    bool unfinished() const { return m_unfinished; }

    // A folder the editor writes in that it may not write in, and why.
    struct Unwritable {
        QString folder; // as found on disk
        Error::Cause cause = Error::Cause::System;
        int code = 0; // the system's, with the cause System
        bool administrator = false; // an administrator could write there
        // What a write there fails with.
        Error error() const { return Error::of(Error::Kind::ReadOnly, folder, cause, code); }
    };
    // Those of this game, found at the opening; while there is one, every
    // write fails at once and the session only shows.
    const QList<Unwritable> &unwritable() const { return m_unwritable; }
    // The game's folders that the editor writes (the base configuration's,
    // the packs' targets) and the careers folder, found without changing
    // anything. Folders that are not there are left to the action that needs
    // them. A folder whose every file the editor writes has a copy in
    // `virtualStore` is written there instead, and that folder is the one
    // looked at.
    static QList<Unwritable> unwritableFolders(const QString &gameDir, const QString &careersFolder,
                                               const VirtualStore &virtualStore = VirtualStore());

    // Removes them, unless a change a crash interrupted is left unfinished,
    // or another writer kept the opening from finishing what one left.
    void removeLeftovers();

    // What every action works in; nothing of one action survives its end().
    GameEdit &edit() { return m_edit; }
    BackupStore &backups() { return m_backups; }
    // Files found as an action finds them, outside any action, with lookups
    // of their own: a copy in the VirtualStore that appears later is seen.
    ProfileSession lookup() const;

private:
    GamePlace m_place;
    CodePage m_codePage;
    std::optional<Error> m_busy; // before the problems: the recovery sets them
    bool m_unfinished = false;
    QStringList m_problems;
    QList<Unwritable> m_unwritable;
    BackupStore m_backups;
    GameEdit m_edit;
};
