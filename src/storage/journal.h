#pragma once

#include "folders.h"
#include "result.h"
#include "sysfile.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// A change of several files is one change also across a crash or a power
// cut. Every new file is written whole and flushed beside its target first;
// then a journal naming each target and its new file is written and flushed,
// which is the point of no return; then the renames; then the journal goes.
// A journal on disk always means "this change will be finished".
//
// The process that writes a journal holds a lock on it until the journal is
// gone: a journal whose lock can be taken has no living owner, whatever
// process now carries its writer's number. A journal found so is finished at
// the next start. A journal that is not wholly in this program's own form
// is set aside, never carried out.
namespace Journal {

struct Step {
    QString temporary; // the new file, from temporaryFor(target); empty: the target is removed
    QString target;
    // What the new file holds, recorded in the journal: a start that finds
    // it gone takes the step as done only when the target holds these
    // bytes. When left out, they are read from the new file.
    qint64 size = -1;
    QByteArray sha1 = {}; // raw
};

// A journal this process wrote, locked until finish() (or until it is
// dropped, when it is left for the next start to finish).
class Held {
public:
    Held() = default;
    Held(QString path, SysFile::Handle handle) : m_path(std::move(path)), m_handle(handle) {}
    Held(Held &&other) noexcept
        : m_path(std::move(other.m_path)), m_handle(std::exchange(other.m_handle, SysFile::noHandle))
    {
    }
    Held &operator=(Held &&other) noexcept
    {
        std::swap(m_path, other.m_path);
        std::swap(m_handle, other.m_handle);
        return *this;
    }
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;
    ~Held() { SysFile::close(m_handle); }

    const QString &path() const { return m_path; }
    SysFile::Handle handle() const { return m_handle; }
    void swapHandle(SysFile::Handle handle) { SysFile::close(std::exchange(m_handle, handle)); }

private:
    QString m_path;
    SysFile::Handle m_handle = SysFile::noHandle;
};

struct Begun {
    Held held;
    // The journal is there but the disk did not confirm it, and it could not
    // be taken back either: the change must go on.
    std::optional<Error> unconfirmed;
};
// Writes, locks and flushes the journal of a change; after an error no
// journal is on disk.
Result<Begun> begin(const StorageFolders &folders, const std::vector<Step> &steps);
// Puts a journal of other steps (the undo of a change) in the place of the
// held one, in one rename: the first is in force until the second is.
Result<void> rewrite(const StorageFolders &folders, Held &journal, const std::vector<Step> &steps);
// The change is on disk: the journal goes, removed before its lock is let
// go, so that no one ever finds it finished and unowned.
bool finish(Held journal);

// A journal that recover() did not carry out, for the player to be told.
struct Problem {
    enum class Outcome {
        MovedAside,  // not this program's or not safe: moved to `movedTo`
        Removed,     // the same, but it could not be moved, so it was removed
        LeftInPlace, // the same, and it could be neither moved nor removed (`code`)
        Unfinished,  // a change that cannot be finished now: it stays, and nothing else of its folders changes
    };
    Outcome outcome;
    QString journal;
    QString movedTo;
    int code = 0;
    // Why it was not carried out (one), or each step that failed (Unfinished).
    std::vector<Error> faults;
};

// Finishes every journal that no living process holds and whose targets lie
// inside `roots` (the game folder, the careers folder), whatever spelling of
// these folders it was written under (a link, another case): a folder is
// known by its resolved path. A journal naming another folder is left for
// the run that knows it; one that is cut off, not in this program's form,
// or names a folder, a link or another program's file is moved to the
// journal folder's "rejected" folder, told in `*problems`; without
// `problems` such a journal is left where it is, for a caller that can tell
// the player. A journal that cannot be finished now (a rename fails; a new
// file is gone and its target does not hold the bytes recorded for it)
// stays, told in `*unfinished` (in `*problems` when that is not given): nothing else of those folders may
// change until it is finished. Returns the targets put in their new state.
QStringList recover(const StorageFolders &folders, const QStringList &roots, std::vector<Problem> *problems,
                    std::vector<Problem> *unfinished = nullptr);

// A name for a new file beside `target`, which recover() and
// removeStaleTemporaries() know as this program's.
QString temporaryFor(const QString &target);
// Removes from the folders the program's own temporary files whose writer is
// no longer running, except those a journal in `journals` names: a new file
// of an unfinished change is nobody's litter. Removes nothing when a journal
// cannot be read.
void removeStaleTemporaries(const QStringList &folders, const StorageFolders &journals);

// A folder as the system resolves it: absolute, clean, every link followed
// (on Windows also in the case the disk gives it); as given, cleaned, when
// it is not there.
QString resolvedFolder(const QString &folder);
// How the system compares paths so resolved: without regard to case on
// Windows only.
#ifdef _WIN32
constexpr Qt::CaseSensitivity pathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity pathCase = Qt::CaseSensitive;
#endif

} // namespace Journal
