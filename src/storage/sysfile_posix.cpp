/*
 * Carries out SysFile's file, lock and process operations with POSIX calls. Where the test hook is
 * asked, a nonzero code from StorageFaults::check() ends the step just as an errno value does, in
 * readFailure() or writeFailure(). writeNew() and createLocked() both send their bytes through
 * writeFlushed() and unlink the new file if a later step fails. For a replacement to last through
 * a power cut, writeNew() comes first, then replace(), then syncFolder(). Handles are plain file
 * descriptors, which the caller has to close.
 */
#include "sysfile.h"
#include "sysfile_p.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SysFile {

QString systemText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

using Detail::readFailure;
using Detail::writeFailure;
using StorageFaults::Call;

namespace {
QByteArray native(const QString &path) { return QFile::encodeName(path); }

// Writes all of `bytes` at the file's position; 0, or the code it failed
// with.
int writeAll(int fd, const QByteArray &bytes)
{
    // A write may take fewer bytes than asked, so each round goes on from `done`: of 10 bytes with
    // 4 taken, the next call offers 6 from offset 4.
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing sets no errno, so it is reported as a full disk; trying again
        // could loop forever.
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        done += n;
    }
    return 0;
}

// Writes all of `bytes` and flushes them to the disk, the test hook asked
// before each; 0, or the code it failed with.
int writeFlushed(int fd, const QString &path, const QByteArray &bytes)
{
    int code = StorageFaults::check(Call::Write, path);
    if (!code)
        code = writeAll(fd, bytes);
    if (!code)
        code = StorageFaults::check(Call::Sync, path);
    if (!code && ::fdatasync(fd) != 0)
        code = errno;
    return code;
}
} // namespace

Result<Kind> look(const QString &path)
{
    struct stat st;
    if (::stat(native(path).constData(), &st) != 0) {
        const int code = errno;
        // ENOTDIR means that a component on the way is not a folder, so nothing can exist below
        // it. A link whose target is gone gives ENOENT and is Missing too.
        if (code == ENOENT || code == ENOTDIR)
            return Kind::Missing;
        return readFailure(path, code);
    }
    return S_ISREG(st.st_mode) ? Kind::Regular : S_ISDIR(st.st_mode) ? Kind::Folder : Kind::Other;
}

Result<int> openRead(const QString &path)
{
    if (const int injected = StorageFaults::check(Call::Open, path))
        return readFailure(path, injected);
    int fd;
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer.
    while ((fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) < 0 && errno == EINTR) {
    }
    if (fd < 0)
        return readFailure(path, errno);
    return fd;
}

Result<qint64> readAt(int fd, const QString &path, qint64 offset, char *into, qint64 n)
{
    if (const int injected = StorageFaults::check(Call::Read, path))
        return readFailure(path, injected);
    for (;;) {
        const ssize_t got = ::pread(fd, into, size_t(n), off_t(offset));
        if (got >= 0)
            return qint64(got);
        if (errno != EINTR)
            return readFailure(path, errno);
    }
}

Result<void> writeNew(const QString &path, const QByteArray &bytes, const QString &like)
{
    if (const int injected = StorageFaults::check(Call::Open, path))
        return writeFailure(path, injected);
    const QByteArray name = native(path);
    int fd;
    // O_EXCL makes the open fail with EEXIST if the name is taken. That failure returns before the
    // unlink below, so a file that was already there is not removed.
    while ((fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)) < 0 && errno == EINTR) {
    }
    if (fd < 0)
        return writeFailure(path, errno);
    struct stat old;
    // The owner is set before the mode because fchown() may clear the set-user-ID and set-group-ID
    // bits, which fchmod() then puts back.
    if (!like.isEmpty() && ::stat(native(like).constData(), &old) == 0) {
        // The replacement keeps the old file's mode, and its owner and group
        // as far as this user may set them.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, uid_t(-1), old.st_gid) != 0) {
            // Neither may be kept: the file becomes this user's, as any new file.
        }
        ::fchmod(fd, old.st_mode & 07777);
    }
    int code = writeFlushed(fd, path, bytes);
    // close() can report a late write error, so it counts as a failure too, but an earlier code is
    // kept.
    if (::close(fd) != 0 && !code)
        code = errno;
    if (!code)
        return {};
    ::unlink(name.constData());
    return writeFailure(path, code);
}

Result<void> replace(const QString &from, const QString &to)
{
    if (const int injected = StorageFaults::check(Call::Rename, to))
        return writeFailure(to, injected);
    if (::rename(native(from).constData(), native(to).constData()) == 0)
        return {};
    return writeFailure(to, errno);
}

Result<void> syncFolder(const QString &folder)
{
    if (const int injected = StorageFaults::check(Call::FolderSync, folder))
        return writeFailure(folder, injected);
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return writeFailure(folder, errno);
    // Some file systems cannot sync a folder at all; that is not a failure of
    // this save.
    const int code = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS ? 0 : errno;
    ::close(fd);
    if (code)
        return writeFailure(folder, code);
    return {};
}

Result<void> remove(const QString &path)
{
    if (const int injected = StorageFaults::check(Call::Remove, path))
        return writeFailure(path, injected);
    if (::unlink(native(path).constData()) == 0 || errno == ENOENT)
        return {};
    return writeFailure(path, errno);
}

bool readOnlyMark(const QString &path)
{
    struct stat st;
    // One write bit, whoever it is for, clears the mark: 0444 counts as read-only, 0644 does not.
    // A failed stat() gives false.
    return ::stat(native(path).constData(), &st) == 0 && !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH));
}

Result<void> makeFolders(const QString &path)
{
    if (const int injected = StorageFaults::check(Call::MakeFolder, path))
        return writeFailure(path, injected);
    if (probe(path) == Kind::Folder)
        return {}; // the usual case: one look, no calls for every folder on the way
    const QByteArray clean = native(QDir::cleanPath(path));
    // Starting at 1 skips a leading "/": for "/a/b/c" the parts are "/a", "/a/b" and then, with
    // `at` at -1, the whole path.
    for (qsizetype at = clean.indexOf('/', 1);; at = clean.indexOf('/', at + 1)) {
        const QByteArray part = at < 0 ? clean : clean.left(at);
        if (::mkdir(part.constData(), 0777) != 0 && errno != EEXIST)
            return writeFailure(path, errno);
        if (at < 0)
            break;
    }
    struct stat st;
    // mkdir() gives EEXIST for a regular file of that name as well, so the loop alone does not
    // prove that a folder is there.
    if (::stat(clean.constData(), &st) != 0)
        return writeFailure(path, errno);
    if (!S_ISDIR(st.st_mode))
        return writeFailure(path, ENOTDIR);
    return {};
}

bool isLink(const QString &path)
{
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

Result<Handle> createLocked(const QString &path, const QByteArray &bytes)
{
    if (const int injected = StorageFaults::check(Call::Open, path))
        return writeFailure(path, injected);
    const QByteArray name = native(path);
    int fd;
    // Opened for reading as well, so that readHandle() works on the handle. O_CLOEXEC keeps a
    // program started later from inheriting the descriptor, and the lock with it.
    while ((fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600)) < 0 &&
           errno == EINTR) {
    }
    if (fd < 0)
        return writeFailure(path, errno);
    // flock(): the lock belongs to the open file, not to the name, so it
    // stays with the journal across its rename.
    int code = StorageFaults::check(Call::Lock, path);
    if (!code && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        code = errno;
    if (!code)
        code = writeFlushed(fd, path, bytes);
    if (code) {
        ::unlink(name.constData());
        ::close(fd);
        return writeFailure(path, code);
    }
    return Handle(fd);
}

Result<Handle> openLocked(const QString &path)
{
    if (const int injected = StorageFaults::check(Call::Open, path))
        return readFailure(path, injected);
    int fd;
    while ((fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)) < 0 &&
           errno == EINTR) {
    }
    if (fd < 0)
        return readFailure(path, errno);
    int code = StorageFaults::check(Call::Lock, path);
    if (!code) {
        int locked;
        // With LOCK_NB a lock held elsewhere fails at once with EWOULDBLOCK; only a call
        // interrupted by a signal is repeated.
        while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        code = locked != 0 ? errno : 0;
    }
    if (code) {
        ::close(fd);
        return readFailure(path, code);
    }
    return Handle(fd);
}

Result<QByteArray> readHandle(Handle handle, qint64 maxSize)
{
    const int fd = int(handle);
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return readFailure(QString(), errno);
    // openLocked() can also open a FIFO or a device, whose st_size does not tell how much there is
    // to read.
    if (!S_ISREG(st.st_mode))
        return readFailure(QString(), EINVAL);
    if (st.st_size > maxSize)
        return readFailure(QString(), EFBIG);
    QByteArray bytes(qsizetype(st.st_size), '\0');
    qint64 done = 0;
    // The size from fstat() bounds the reading, so bytes added later are left out. If the file
    // shrinks meanwhile, pread() returns 0 early: with 100 bytes expected and 60 there, `bytes` is
    // cut to 60.
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, size_t(bytes.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return readFailure(QString(), errno);
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(qsizetype(done));
    return bytes;
}

bool sameFile(Handle handle, const QString &path)
{
    struct stat opened, now;
    // An inode number is unique only within its device, so both must match. lstat() makes a link
    // at `path` count as another file, even if it leads to the same one.
    return ::fstat(int(handle), &opened) == 0 && ::lstat(native(path).constData(), &now) == 0 &&
           opened.st_ino == now.st_ino && opened.st_dev == now.st_dev;
}

void close(Handle handle)
{
    if (handle != noHandle)
        ::close(int(handle));
}

qint64 currentProcess() { return qint64(::getpid()); }

// Signal 0 only tests whether the process exists and may be signalled; EPERM means that it exists
// but may not be. The check for pid > 0 comes first because kill() takes 0 and negative numbers as
// groups of processes.
bool processRunning(qint64 pid) { return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM); }

} // namespace SysFile
