#pragma once

#include "result.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// Waiting for a lock that someone else holds: tries without blocking, with
// growing pauses, until a deadline. A lock is never waited for without end:
// its holder may be hung, or another program that never lets go.
namespace LockWait {

enum class Try { Taken, Busy, Failed };

// The bound of every wait for a lock, from now.
QDeadlineTimer deadline();
// Calls `attempt` until it gives Taken or Failed, or the deadline passes
// (Busy then). `firstBusy`, when set, is called once, when the first try
// finds the lock held.
Try until(const QDeadlineTimer &deadline, const std::function<Try()> &attempt,
          const std::function<void()> &firstBusy = {});

} // namespace LockWait

// One writer at a time for each game: a change holds the lock of the game's
// folder and of the careers folder from its first read to its last write.
// Each lock is a file in the program's locks folder, named by a digest of the
// folder's path, and locked by the system, so that it is let go however its
// holder ends. The holder writes into it who it is, for a writer that waits.
class GameLock {
public:
    using Holder = LockHolder;

    GameLock() = default;
    GameLock(GameLock &&other) noexcept;
    GameLock &operator=(GameLock &&other) noexcept;
    GameLock(const GameLock &) = delete;
    GameLock &operator=(const GameLock &) = delete;
    ~GameLock();

    // Takes the locks of `folders` (empty ones are left out, one folder is
    // locked once), always in the same order whoever asks, so that two
    // writers never hold one each while waiting for the other. `doing` says
    // what this process is doing, for whoever waits. `waiting` is told once
    // when another holder makes this one wait. When another writer holds a
    // folder past the wait, the error is Busy about that folder, with the
    // holder when it said who it is; when a lock file cannot be used, the
    // error is about the lock file.
    // `deadline` bounds the wait; one that has passed tries each lock once.
    static Result<GameLock> take(const QString &locksFolder, const QStringList &folders, const QString &doing,
                                 const std::function<void(const QString &folder,
                                                          const std::optional<Holder> &holder)> &waiting = {},
                                 const QDeadlineTimer &deadline = LockWait::deadline());

    // The lock file that stands for a folder.
    static QString lockFile(const QString &locksFolder, const QString &folder);
    // Who wrote itself into the lock file of a folder and still runs: the
    // holder while it holds the lock; nothing once it has let go or ended.
    static std::optional<Holder> holder(const QString &locksFolder, const QString &folder);

    bool held() const { return !m_handles.empty(); }
    // Lets go of every lock at once.
    void release();

private:
    std::vector<qintptr> m_handles; // file descriptors, or HANDLEs on Windows
};
