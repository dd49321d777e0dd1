#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

// Who holds a lock, as it wrote itself into the lock file.
struct LockHolder {
    qint64 process = 0;
    QString program;
    QString doing;
    QDateTime since;
};

// What went wrong: what kind of step failed, the file (or folder) it was
// about as found on disk, why, and the system's error code when one said it.
// Storage says why in codes (`cause` and the few details below); the
// sentence the player reads is made from them where it is shown, from one
// table (actions/told.h). Above storage an error may carry its reason in
// words instead (`cause` Said).
struct Error {
    enum class Kind {
        Read,          // a file that is there could not be read
        Modify,        // a profile file could not be changed
        Write,         // a whole file could not be written
        MissingFolder, // a folder that must be there is not: not the game's folder as it should be
        MissingFile,   // a file the action needs is not there
        Backup,        // the file could not be kept before its change: nothing changed
        ReadOnly,      // the editor was started where it may not write: it only shows
        Unconfirmed,   // the files changed, but the disk did not confirm it
        Busy,          // another writer holds the folder `file` past the wait; `holder` says who
        Declined,      // the player said no when asked (a running game): nothing changed, nothing to tell
        Other,         // the cause (or `reason`) says it all
    };
    // Why, as storage found it. `other` is the second file or folder a
    // cause names; `code` the system's error code.
    enum class Cause {
        Said,               // `reason` holds the words
        System,             // the system's `code` says it
        CannotRead,         // reading was refused with `code`
        NotThere,
        IsFolder,
        NotRegular,         // a pipe, a device
        TooLarge,
        TooShort,           // `needed` bytes at least, it holds `had`
        FolderMissing,      // the folder a file was to be written in
        PathNotFolder,      // a part of the path is a file
        ReadOnlyMark,       // the file carries the player's read-only mark
        ReplacedUnconfirmed, // replaced, but its folder not flushed (`code`)
        LockedByOther,      // another program kept the file locked past the wait
        KeptReplaced,       // another program kept replacing the file while this one locked it
        CannotLock,         // the lock was refused with `code`
        LockFolder,         // the locks folder `other` could not be made (`code`; 0: no data folder)
        LockFileMade,       // the lock file `other` could not be made (`code`)
        HeldByOther,        // Busy: `holder` says who, or nobody said (the lock file is `other`)
        LockFileUnusable,   // the lock file `file` could not be used (`code`)
        LockFileIsLink,
        LockFileIsFolder,
        LockFileIsDevice,
        LockFileNotRegular,
        JournalFolder,      // the journal folder `other` could not be made (`code`; 0: no data folder)
        JournalWrite,       // the journal `other` could not be written (`code`)
        JournalUnconfirmed, // the journal `other` was written, its folder not flushed (`code`)
        ForeignTemporary,   // a new file's name (`other`, when given) is not this program's
        // Why a journal is not carried out, or what failed in it.
        JournalForeign,     // not this program's journal
        JournalIncomplete,
        JournalBadLine,
        JournalBadPath,     // the path `other` is not written as this program writes it
        JournalEmpty,
        JournalUnreadable,  // reading the journal was refused with `code`
        IsLink,
        StepNotRegular,     // a file a journal names is not a regular file
        NewFileChanged,     // the new file `file` is not what the journal recorded
        NewFileGone,        // the new file `file` is gone, and `other` does not hold what was recorded
        RemoveFailed,       // `code`
        ReplaceFailed,      // `code`
        FolderUnsynced,     // `code`
        // A path inside the game's folder that is not one (GamePath).
        PathEmpty,
        PathControl,
        PathBackslash,
        PathColon,
        PathAbsolute,
        PathEmptyPart,
        PathDots,
        // A value or name a profile file cannot hold, and a pack's block.
        ValueLineBreak,     // a line break (or NUL) in a value would break the file's lines
        SectionUnwritable,  // the section name `other` cannot be written
        KeyUnwritable,      // the key name `other` cannot be written
        NotInCodePage,      // `other` holds characters the code page named in `reason` has not
        BlockPlaceInvalid,  // a pack block without an offset or a last byte
        // The history store's (src/history). `other` names the list, the
        // run's folder or the kept file's label; `entry` the entry.
        BackupFolderNotMade, // the backups folder `file` could not be made (`code`)
        BackupFolderIsLink,  // the backups folder `file` is a link: not written
        BackupNotWritten,    // the open entry's mark `file` could not be written (`code`)
        KeptIsLink,          // a kept copy `file`, or a folder on its way, is a link: not read
        KeptChainTooLong,    // the object `file` is a delta on more deltas than are read
        KeptDamaged,         // the object `file` does not rebuild what it is named by
        KeptIncomplete,      // the copy `file` holds `had` bytes, its list says `needed`
        AfterNotKept,        // the entry `file` kept nothing of `other` after it
        NoSuchEntry,         // no entry `entry`
        NoSuchRun,           // no run of older versions named `other`
        RunFolderIsLink,     // the run's folder `other` is a link: not read
        ListIsLink,          // the list `other` is a link: not read
        ListMissing,         // the run's folder holds no list `other`
        ListUnreadable,      // the list `other` could not be read: `within` says why
        LinkNotRestored,     // a restore met KeptIsLink before it changed anything
        // The actions'. `within`, where given, is the failure behind it.
        NotKept,             // Backup: the file `other` could not be kept, `within` says why
        GameFolderIncomplete, // MissingFolder: the file `other` was not replaced
        NoCrewFile,          // MissingFile: the crew file `file`
        NoCrewBackup,        // MissingFile: the crew backup `file`
        CrewBackupUnusable,  // the crew backup `file` cannot be put back: `within` says why
        CrewBackupNone,      // no crew backup made yet
        CrewBackupNotRegular,
        CrewBackupIsLink,
        CrewBackupEmpty,
        CrewBackupNoCrew,    // no first member in it
        CrewBackupCutShort,  // its last line has no line break
        CrewBackupFewer,     // it holds `had` members, the crew file `needed`
        KeptUnreadable,      // the kept copy `other` of a file could not be read: `within` says why
        CurrentUnreadable,   // the file `other` as it is now could not be read: `within` says why
        NoFolderKnown,       // where a kept file lay is not known here
        NothingToUndo,
        NothingToRedo,
        AlreadyUndone,       // the entry `other` (as shown) is undone already
        NoSuchStep,          // the undo stack names an entry `other` that is not there
        // A folder the editor may not write in (the kind ReadOnly).
        FolderReadOnlyMark,
        FolderNoPermission,
        FolderNeedsAdministrator,
        ReadOnlyFileSystem,
    };
    // What a change of several files that failed halfway left behind.
    enum class Left {
        Nothing,
        Change,          // the change: the next start finishes it
        ChangeNotUndone, // files already replaced, not put back: the next start finishes the change
    };

    Kind kind = Kind::Other;
    QString file = {};
    QString reason = {}; // with `cause` Said; with NotInCodePage the code page's name
    int code = 0; // errno, or GetLastError() on Windows; 0 when no call said it
    Cause cause = Cause::Said;
    QString other = {};
    qint64 needed = 0;
    qint64 had = 0;
    std::optional<LockHolder> holder = {};
    Left left = Left::Nothing;
    QStringList notPutBack = {}; // replaced files that could not be put back; the next start tries again
    // The history store's: the entry a cause names, and the failure behind it.
    qint64 entry = 0;
    std::shared_ptr<const Error> within = {};

    // Storage's errors: a kind, the file, why, and the system's code.
    static Error of(Kind kind, const QString &file, Cause cause, int code = 0)
    {
        Error e{kind, file, QString(), code};
        e.cause = cause;
        return e;
    }

    // A failure after which the files did change.
    bool unconfirmed() const { return kind == Kind::Unconfirmed; }
    // The player stopped the action when asked: whoever asked has spoken to
    // the player, so the failure is told to no one.
    bool declined() const { return kind == Kind::Declined; }
    // The same error seen as a failure of another kind of step; a change the
    // disk did not confirm stays one, whatever step it came from.
    Error as(Kind other) const
    {
        Error e = *this;
        if (!unconfirmed())
            e.kind = other;
        return e;
    }
    // The same error, its reason now these words.
    Error saying(QString words) const
    {
        Error e = *this;
        e.cause = Cause::Said;
        e.reason = std::move(words);
        e.left = Left::Nothing;
        e.notPutBack.clear();
        return e;
    }
};

// A value, or the error that kept it from being made. Tested like an
// optional: true when it holds the value.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Error error) : m_error(std::move(error)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    T &operator*() & { return *m_value; }
    const T &operator*() const & { return *m_value; }
    T &&operator*() && { return std::move(*m_value); }
    T *operator->() { return &*m_value; }
    const T *operator->() const { return &*m_value; }
    // Only after a failure.
    const Error &error() const { return *m_error; }
    // The value, or nothing: for a caller that has its own way to fail.
    std::optional<T> value() && { return std::move(m_value); }

private:
    std::optional<T> m_value;
    std::optional<Error> m_error;
};

// Done, or the error that stopped it. Deliberately no conversion to bool: a
// plain test would read the wrong way round next to Result<T>.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)) {}

    bool ok() const { return !m_error; }
    bool failed() const { return m_error.has_value(); }
    // Only after a failure.
    const Error &error() const { return *m_error; }
    const std::optional<Error> &maybeError() const { return m_error; }

private:
    std::optional<Error> m_error;
};
