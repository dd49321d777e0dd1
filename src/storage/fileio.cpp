#include "fileio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCryptographicHash>
#include <QSet>

#include "faults.h"
#include "gamelock.h"
#include "journal.h"
#include "sysfile.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
using Cause = Error::Cause;

Error readError(const QString &path, Cause cause, int code = 0)
{
    return Error::of(Error::Kind::Read, path, cause, code);
}
Error readFailure(const QString &path, int code) { return readError(path, Cause::CannotRead, code); }

// Opens a regular file for reading; a folder, a device or a pipe is refused
// before the open, which would wait for a pipe's writer.
Result<void> openRegular(QFile &in, const QString &path)
{
    const auto kind = SysFile::look(path);
    if (!kind)
        return readFailure(path, kind.error().code);
    switch (*kind) {
    case SysFile::Kind::Missing:
        return readError(path, Cause::NotThere);
    case SysFile::Kind::Folder:
        return readError(path, Cause::IsFolder);
    case SysFile::Kind::Other:
    case SysFile::Kind::Unknown:
        return readError(path, Cause::NotRegular);
    case SysFile::Kind::Regular:
        break;
    }
    const auto fd = SysFile::openRead(path);
    if (!fd)
        return readFailure(path, fd.error().code);
    in.setFileName(path);
    if (!in.open(*fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
#ifdef _WIN32
        return readFailure(path, ERROR_INVALID_HANDLE);
#else
        return readFailure(path, EBADF);
#endif
    return {};
}

// The rest of an open file, when it holds no more than `maxSize` bytes. Read
// through its descriptor, not QFile: a failure keeps its system code, for a
// reason in the player's words, and the file opened from a descriptor no
// longer knows its name.
Result<QByteArray> readOpened(QFile &in, const QString &path, qint64 maxSize)
{
    const qint64 start = in.pos();
    // Sized by the file, not by the limit: reading maxSize + 1 alone would
    // reserve the whole limit for every file, and keep it with the bytes.
    // (Asked once: each asking is a system call.)
    const qint64 size = in.size();
    if (size - start > maxSize)
        return readError(path, Cause::TooLarge);
    const qint64 expected = qMax<qint64>(0, size - start);
    // One byte more shows a file that grew since.
    QByteArray bytes(qsizetype(expected + 1), Qt::Uninitialized);
    qint64 done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (done > maxSize)
                break;
            bytes.resize(qsizetype(qMin<qint64>(done + 64 * 1024, maxSize + 1)));
        }
        const auto n = SysFile::readAt(in.handle(), path, start + done, bytes.data() + done, bytes.size() - done);
        if (!n)
            return readFailure(path, n.error().code);
        if (*n == 0)
            break;
        done += *n;
    }
    if (done > maxSize)
        return readError(path, Cause::TooLarge);
    bytes.truncate(qsizetype(done));
    return bytes;
}

// Fills `n` bytes at `into` from `offset` on, or as many as the file holds
// there; the count read.
Result<qint64> readSpan(QFile &in, const QString &path, qint64 offset, char *into, qint64 n)
{
    qint64 done = 0;
    while (done < n) {
        const auto got = SysFile::readAt(in.handle(), path, offset + done, into + done, n - done);
        if (!got)
            return readFailure(path, got.error().code);
        if (*got == 0)
            break;
        done += *got;
    }
    return done;
}

Error writeError(const QString &path, Cause cause, int code = 0)
{
    return Error::of(Error::Kind::Write, path, cause, code);
}
Error writeFailure(const QString &path, int code) { return writeError(path, Cause::System, code); }

// Why a file cannot be written at `path` at all, before anything is tried.
Result<void> refuseTarget(const QString &path)
{
    switch (SysFile::probe(QFileInfo(path).path())) {
    case SysFile::Kind::Folder:
        break;
    case SysFile::Kind::Missing:
        return writeError(path, Cause::FolderMissing);
    default:
        return writeError(path, Cause::PathNotFolder);
    }
    const auto kind = SysFile::look(path);
    if (!kind)
        return writeFailure(path, kind.error().code);
    switch (*kind) {
    case SysFile::Kind::Folder:
        return writeError(path, Cause::IsFolder);
    case SysFile::Kind::Other:
    case SysFile::Kind::Unknown:
        return writeError(path, Cause::NotRegular);
    case SysFile::Kind::Regular:
        // No write permission at all is the player's read-only mark, as the
        // attribute is on Windows: kept also where root could write anyway.
        if (SysFile::readOnlyMark(path))
            return writeError(path, Cause::ReadOnlyMark);
        break;
    case SysFile::Kind::Missing:
        break;
    }
    return {};
}

// Writes the new content beside the target, whole and flushed.
Result<void> writeBeside(const QString &target, const QString &temporary, const QByteArray &bytes)
{
    if (auto written = SysFile::writeNew(temporary, bytes, target); written.failed())
        return writeFailure(target, written.error().code);
    return {};
}

Error unconfirmedAt(const QString &folder, int code)
{
    return Error::of(Error::Kind::Unconfirmed, folder, Cause::System, code);
}
} // namespace

Result<void> saveFile(const QString &path, const QByteArray &bytes)
{
    if (auto refused = refuseTarget(path); refused.failed())
        return refused;
    const QString temporary = Journal::temporaryFor(path);
    if (auto written = writeBeside(path, temporary, bytes); written.failed())
        return written;
    if (auto replaced = SysFile::replace(temporary, path); replaced.failed()) {
        (void)SysFile::remove(temporary);
        return writeFailure(path, replaced.error().code);
    }
    const QString folder = QFileInfo(path).path();
    if (auto synced = SysFile::syncFolder(folder); synced.failed())
        return unconfirmedAt(folder, synced.error().code);
    return {};
}

Result<void> saveFileAtomically(const QString &path, const QByteArray &bytes)
{
    auto saved = saveFile(path, bytes);
    if (saved.ok() || !saved.error().unconfirmed())
        return saved;
    return writeError(path, Cause::ReplacedUnconfirmed, saved.error().code);
}

namespace {
QSet<QString> foldersOf(const QStringList &paths)
{
    QSet<QString> folders;
    for (const QString &p : paths)
        folders.insert(QFileInfo(p).path());
    return folders;
}

// The first folder of `paths` whose entries cannot be flushed, with why.
Result<void> syncFolders(const QStringList &paths)
{
    for (const QString &f : foldersOf(paths))
        if (auto synced = SysFile::syncFolder(f); synced.failed())
            return unconfirmedAt(f, synced.error().code);
    return {};
}
} // namespace

Result<void> replaceFilesAtomically(const std::vector<FileReplacement> &files, const StorageFolders &folders)
{
    if (files.empty())
        return {};
    if (files.size() == 1 && !files[0].remove)
        return saveFile(files[0].path, files[0].bytes);
    struct Pending {
        QString path;
        QString temporary; // empty: the file is removed
        std::optional<QByteArray> old; // nothing: the file did not exist
    };
    std::vector<Pending> pending;
    auto dropTemporaries = [&](size_t from) {
        for (size_t i = from; i < pending.size(); ++i)
            if (!pending[i].temporary.isEmpty())
                (void)SysFile::remove(pending[i].temporary);
    };
    // Every new file whole on the disk before the first target changes.
    for (const FileReplacement &f : files) {
        Pending p{f.path, QString(), f.before};
        if (auto refused = refuseTarget(f.path); refused.failed()) {
            dropTemporaries(0);
            return refused;
        }
        if (!p.old && SysFile::probe(f.path) == SysFile::Kind::Regular) {
            auto old = readWholeFile(f.path, qint64(1) << 31);
            if (!old) {
                dropTemporaries(0);
                return old.error();
            }
            p.old = std::move(*old);
        }
        if (!f.remove) {
            p.temporary = Journal::temporaryFor(f.path);
            if (auto written = writeBeside(f.path, p.temporary, f.bytes); written.failed()) {
                dropTemporaries(0);
                return written;
            }
        }
        pending.push_back(std::move(p));
    }
    std::vector<Journal::Step> steps;
    QStringList paths;
    for (size_t i = 0; i < pending.size(); ++i) {
        const Pending &p = pending[i];
        Journal::Step step{p.temporary, p.path};
        if (!p.temporary.isEmpty()) {
            step.size = files[i].bytes.size();
            step.sha1 = QCryptographicHash::hash(files[i].bytes, QCryptographicHash::Sha1);
        }
        steps.push_back(std::move(step));
        paths << p.path;
    }
    auto begun = Journal::begin(folders, steps);
    if (!begun) {
        dropTemporaries(0);
        Error e = begun.error();
        e.kind = Error::Kind::Write;
        e.file = pending.front().path;
        return e;
    }
    auto &journal = begun->held;
    const std::optional<Error> &unconfirmed = begun->unconfirmed;
    for (size_t i = 0; i < pending.size(); ++i) {
        const Pending &p = pending[i];
        const auto done = p.temporary.isEmpty() ? SysFile::remove(p.path) : SysFile::replace(p.temporary, p.path);
        if (done.ok())
            continue;
        Error error = writeFailure(p.path, done.error().code);
        if (unconfirmed) {
            // The journal may or may not be on the disk, and could not be
            // taken back: the next start finishes the change.
            error.left = Error::Left::Change;
            error.kind = Error::Kind::Unconfirmed;
            return error;
        }
        // Back to the old content, in the player's sight and journaled as
        // well: the old bytes are written beside their files first, then the
        // journal of the undo takes the place of the change's in one rename.
        std::vector<Journal::Step> undo;
        QStringList undone;
        bool ready = true;
        for (size_t j = 0; j < i && ready; ++j) {
            const Pending &back = pending[j];
            QString temporary;
            if (back.old) {
                temporary = Journal::temporaryFor(back.path);
                ready = writeBeside(back.path, temporary, *back.old).ok();
            }
            if (ready) {
                Journal::Step step{temporary, back.path};
                if (back.old) {
                    step.size = back.old->size();
                    step.sha1 = QCryptographicHash::hash(*back.old, QCryptographicHash::Sha1);
                }
                undo.push_back(std::move(step));
                undone << back.path;
            }
        }
        if (ready && !undo.empty())
            ready = Journal::rewrite(folders, journal, undo).ok();
        else if (ready)
            ready = Journal::finish(std::move(journal)); // nothing replaced yet: the journal goes first
        if (!ready) {
            // Neither way can be made certain now: the change's journal
            // stays, with its new files, and the next start finishes it.
            for (const Journal::Step &s : undo)
                if (!s.temporary.isEmpty())
                    (void)SysFile::remove(s.temporary);
            error.left = Error::Left::ChangeNotUndone;
            error.kind = Error::Kind::Unconfirmed;
            return error;
        }
        dropTemporaries(i);
        bool back = true;
        for (const Journal::Step &s : undo) {
            const auto put = s.temporary.isEmpty() ? SysFile::remove(s.target) : SysFile::replace(s.temporary, s.target);
            if (put.failed()) {
                back = false;
                error.notPutBack << s.target;
            }
        }
        if (!back) {
            error.kind = Error::Kind::Unconfirmed;
            return error; // the undo's journal stays for the next start
        }
        if (syncFolders(undone).failed()) {
            // The undo's journal stays: the next start makes sure of it.
            return error;
        }
        if (!undo.empty())
            Journal::finish(std::move(journal));
        return error;
    }
    if (auto synced = syncFolders(paths); synced.failed()) {
        // The journal stays: the next start makes sure of the change.
        return synced;
    }
    if (unconfirmed)
    {
        Error e = *unconfirmed;
        e.kind = Error::Kind::Unconfirmed;
        e.file = folders.journal();
        return e;
    }
    Journal::finish(std::move(journal));
    return {};
}

#ifdef _WIN32
FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::_close(m_fd);
}

Result<QByteArray> readAndLock(const QString &path, qint64 maxSize, FileLock *lock, const StorageFolders &folders)
{
    // Windows does not replace a file that is open, so the lock is not held
    // on the file itself but on a lock file of its own in the program's data
    // folder (nothing is added to the game's folders), named by the file's
    // full path as Windows compares paths.
    const QString folder = folders.locks();
    auto noFolder = [&](int code) {
        Error e = readError(path, Cause::LockFolder, code);
        e.other = folder;
        return e;
    };
    if (folders.data().isEmpty())
        return noFolder(0);
    if (auto made = SysFile::makeFolders(folder); made.failed())
        return noFolder(made.error().code);
    const QByteArray key = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toLower().toUtf8();
    const QString lockPath =
        folder + u'/' + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex()) +
        QStringLiteral(".lock");
    HANDLE h = CreateFileW(QDir::toNativeSeparators(lockPath).toStdWString().c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const int code = int(GetLastError());
        Error e = readError(path, Cause::LockFileMade, code);
        e.other = lockPath;
        return e;
    }
    FileLock held(::_open_osfhandle(intptr_t(h), 0));
    if (const int injected = StorageFaults::check(StorageFaults::Call::Lock, path))
        return readError(path, Cause::CannotLock, injected);
    DWORD error = 0;
    const LockWait::Try locked = LockWait::until(LockWait::deadline(), [&] {
        OVERLAPPED whole = {};
        if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole))
            return LockWait::Try::Taken;
        error = GetLastError();
        return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? LockWait::Try::Busy
                                                                          : LockWait::Try::Failed;
    });
    if (locked == LockWait::Try::Busy)
        return readError(path, Cause::LockedByOther);
    if (locked == LockWait::Try::Failed)
        return readError(path, Cause::CannotLock, int(error));
    auto bytes = readWholeFile(path, maxSize);
    if (bytes)
        *lock = std::move(held);
    return bytes;
}
#else
FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Result<QByteArray> readAndLock(const QString &path, qint64 maxSize, FileLock *lock, const StorageFolders &)
{
    const QByteArray name = QFile::encodeName(path);
    // One bound for the whole wait, also when the file is replaced meanwhile.
    const QDeadlineTimer deadline = LockWait::deadline();
    for (int attempt = 0; attempt < 100; ++attempt) {
        QFile in;
        if (auto opened = openRegular(in, path); opened.failed())
            return opened.error();
        // The lock belongs to the open file, so it outlives `in` on a copy of
        // its handle.
        FileLock held(::fcntl(in.handle(), F_DUPFD_CLOEXEC, 0));
        if (const int injected = StorageFaults::check(StorageFaults::Call::Lock, path))
            return readError(path, Cause::CannotLock, injected);
        int code = 0;
        const LockWait::Try locked = LockWait::until(deadline, [&] {
            if (::flock(in.handle(), LOCK_EX | LOCK_NB) == 0)
                return LockWait::Try::Taken;
            code = errno;
            return code == EWOULDBLOCK || code == EINTR ? LockWait::Try::Busy : LockWait::Try::Failed;
        });
        if (locked == LockWait::Try::Busy)
            return readError(path, Cause::LockedByOther);
        if (locked == LockWait::Try::Failed)
            return readError(path, Cause::CannotLock, code);
        struct stat opened, now;
        if (::fstat(in.handle(), &opened) != 0 || ::stat(name.constData(), &now) != 0 ||
            now.st_ino != opened.st_ino || now.st_dev != opened.st_dev)
            continue; // replaced while we waited: lock the new file
        auto bytes = readOpened(in, path, maxSize);
        if (bytes)
            *lock = std::move(held);
        return bytes;
    }
    return readError(path, Cause::KeptReplaced);
}
#endif

Result<QByteArray> readWholeFile(const QString &path, qint64 maxSize)
{
    QFile in;
    if (auto opened = openRegular(in, path); opened.failed())
        return opened.error();
    return readOpened(in, path, maxSize);
}

Result<std::optional<QByteArray>> readFileIfThere(const QString &path, qint64 maxSize)
{
    auto bytes = readWholeFile(path, maxSize);
    if (bytes)
        return std::optional<QByteArray>(*std::move(bytes));
    if (bytes.error().cause == Cause::NotThere)
        return std::optional<QByteArray>();
    return bytes.error();
}

Result<FileStart> readFileStart(const QString &path, qint64 startBytes)
{
    QFile in;
    if (auto opened = openRegular(in, path); opened.failed())
        return opened.error();
    FileStart start;
    start.size = in.size();
    start.bytes.resize(qsizetype(qBound<qint64>(0, start.size, startBytes)));
    // Fewer when it is shorter than it was a moment ago: its last byte is
    // read below.
    const auto done = readSpan(in, path, 0, start.bytes.data(), start.bytes.size());
    if (!done)
        return done.error();
    start.bytes.truncate(qsizetype(*done));
    if (start.whole()) {
        start.last = start.bytes.isEmpty() ? 0 : start.bytes.back();
        return start;
    }
    char last = 0;
    const auto n = SysFile::readAt(in.handle(), path, start.size - 1, &last, 1);
    if (!n)
        return readFailure(path, n.error().code);
    start.last = *n == 1 ? last : 0;
    return start;
}

Result<QByteArray> readFileBlock(const QString &path, qint64 offset, qint64 lastByte)
{
    QFile in;
    if (auto opened = openRegular(in, path); opened.failed())
        return opened.error();
    const qint64 size = lastByte + 1;
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    const auto done = readSpan(in, path, offset, bytes.data(), size);
    if (!done)
        return done.error();
    if (*done < size) {
        Error e = readError(path, Cause::TooShort);
        e.needed = offset + size;
        e.had = in.size();
        return e;
    }
    return bytes;
}
