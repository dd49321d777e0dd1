/*
 * Does file work straight through POSIX calls, for saves and for locked journals. Where a function
 * asks refused() first, a test can fail that step before the system is touched; a failed call
 * leaves its errno, or the hook's answer, in `*code`. A durable save needs writeNew(), replace()
 * and syncFolder() in that order: the bytes are on disk before the name points at them, and the
 * folder entry follows. createLocked() and openLocked() return a descriptor that carries an
 * flock(), which readHandle() and sameFile() only borrow and close() lets go.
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

using Detail::refused;

namespace {
QByteArray native(const QString &path) { return QFile::encodeName(path); }

// Writes all of `bytes` at the file's position; false with `*code` set.
bool writeAll(int fd, const QByteArray &bytes, int *code)
{
    // One write() may take only part: if 4096 of 10000 bytes go out, the next call starts at 4096
    // with 5904 left. Empty `bytes` succeed without a call.
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes sets no errno, so it is reported as a full disk instead of with a
        // stale code.
        if (n <= 0) {
            *code = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}
} // namespace

Kind probe(const QString &path, int *code)
{
    struct stat st;
    if (::stat(native(path).constData(), &st) != 0) {
        if (code)
            *code = errno;
        // ENOTDIR means a file stands where a parent folder should be, so nothing can exist at
        // `path`. Other errors, such as EACCES, leave the question open.
        return errno == ENOENT || errno == ENOTDIR ? Kind::Missing : Kind::Unknown;
    }
    return S_ISREG(st.st_mode) ? Kind::Regular : S_ISDIR(st.st_mode) ? Kind::Folder : Kind::Other;
}

int openRead(const QString &path, int *code)
{
    if (refused(StorageFaults::Call::Open, path, code))
        return -1;
    int fd;
    // Without O_NONBLOCK, opening a named pipe would wait for a writer.
    while ((fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) < 0 && errno == EINTR) {
    }
    if (fd < 0)
        *code = errno;
    return fd;
}

// May return fewer than `n` bytes, and 0 at the end of the file. pread() leaves the descriptor's
// own position alone.
qint64 readAt(int fd, const QString &path, qint64 offset, char *into, qint64 n, int *code)
{
    if (refused(StorageFaults::Call::Read, path, code))
        return -1;
    for (;;) {
        const ssize_t got = ::pread(fd, into, size_t(n), off_t(offset));
        if (got >= 0)
            return qint64(got);
        if (errno != EINTR) {
            *code = errno;
            return -1;
        }
    }
}

bool writeNew(const QString &path, const QByteArray &bytes, const QString &like, int *code)
{
    if (refused(StorageFaults::Call::Open, path, code))
        return false;
    const QByteArray name = native(path);
    int fd;
    // O_EXCL fails on a name already taken, so the unlink() at the end can only concern a file
    // made here.
    while ((fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)) < 0 && errno == EINTR) {
    }
    if (fd < 0) {
        *code = errno;
        return false;
    }
    struct stat old;
    // Ownership goes before the mode, because fchown() may clear the set-user-ID and set-group-ID
    // bits. If `like` is empty or cannot be looked up, the mode stays 0666 less the umask.
    if (!like.isEmpty() && ::stat(native(like).constData(), &old) == 0) {
        // The replacement keeps the old file's mode, and its owner and group
        // as far as this user may set them.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, uid_t(-1), old.st_gid) != 0) {
            // Neither may be kept: the file becomes this user's, as any new file.
        }
        ::fchmod(fd, old.st_mode & 07777);
    }
    bool ok = !refused(StorageFaults::Call::Write, path, code) && writeAll(fd, bytes, code);
    if (ok && refused(StorageFaults::Call::Sync, path, code))
        ok = false;
    if (ok && ::fdatasync(fd) != 0) {
        *code = errno;
        ok = false;
    }
    // The descriptor is closed in every case, but its error counts only when nothing failed
    // earlier, so `*code` keeps the first cause.
    if (::close(fd) != 0 && ok) {
        *code = errno;
        ok = false;
    }
    if (!ok)
        ::unlink(name.constData());
    return ok;
}

bool replace(const QString &from, const QString &to, int *code)
{
    if (refused(StorageFaults::Call::Rename, to, code))
        return false;
    if (::rename(native(from).constData(), native(to).constData()) == 0)
        return true;
    *code = errno;
    return false;
}

bool syncFolder(const QString &folder, int *code)
{
    if (refused(StorageFaults::Call::FolderSync, folder, code))
        return false;
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *code = errno;
        return false;
    }
    // Some file systems cannot sync a folder at all; that is not a failure of
    // this save.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    // Taken before close(), which could overwrite errno.
    if (!ok)
        *code = errno;
    ::close(fd);
    return ok;
}

bool remove(const QString &path, int *code)
{
    if (refused(StorageFaults::Call::Remove, path, code))
        return false;
    // A file already gone counts as removed, so repeating the call does no harm.
    if (::unlink(native(path).constData()) == 0 || errno == ENOENT)
        return true;
    *code = errno;
    return false;
}

bool readOnlyMark(const QString &path)
{
    struct stat st;
    // Looks at the mode bits, not at this user's rights: 0444 is marked, 0644 is not, even for a
    // user who may not write there. A missing file is not marked.
    return ::stat(native(path).constData(), &st) == 0 && !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH));
}

bool makeFolders(const QString &path, int *code)
{
    if (refused(StorageFaults::Call::MakeFolder, path, code))
        return false;
    if (probe(path) == Kind::Folder)
        return true; // the usual case: one look, no calls for every folder on the way
    const QByteArray clean = native(QDir::cleanPath(path));
    // Makes the parents from the top down. For "/a/b/c" the search starts past the root's slash
    // and gives "/a", "/a/b", then, with `at` at -1, the whole path.
    for (qsizetype at = clean.indexOf('/', 1);; at = clean.indexOf('/', at + 1)) {
        const QByteArray part = at < 0 ? clean : clean.left(at);
        if (::mkdir(part.constData(), 0777) != 0 && errno != EEXIST) {
            *code = errno;
            return false;
        }
        if (at < 0)
            break;
    }
    // EEXIST was passed over above, and it is also the answer when a plain file has the name, so
    // the end result is checked.
    struct stat st;
    if (::stat(clean.constData(), &st) != 0) {
        *code = errno;
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *code = ENOTDIR;
        return false;
    }
    return true;
}

bool isLink(const QString &path)
{
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

Handle createLocked(const QString &path, const QByteArray &bytes, int *code)
{
    if (refused(StorageFaults::Call::Open, path, code))
        return noHandle;
    const QByteArray name = native(path);
    int fd;
    while ((fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600)) < 0 &&
           errno == EINTR) {
    }
    if (fd < 0) {
        *code = errno;
        return noHandle;
    }
    // flock(): the lock belongs to the open file, not to the name, so it
    // stays with the journal across its rename.
    bool ok = !refused(StorageFaults::Call::Lock, path, code);
    // Another process may open the new file before this lock is taken; LOCK_NB makes that a
    // failure instead of a wait.
    if (ok && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *code = errno;
        ok = false;
    }
    ok = ok && !refused(StorageFaults::Call::Write, path, code) && writeAll(fd, bytes, code);
    ok = ok && !refused(StorageFaults::Call::Sync, path, code);
    if (ok && ::fdatasync(fd) != 0) {
        *code = errno;
        ok = false;
    }
    // The name goes before the descriptor: closing first would release the lock while a
    // half-written file could still be found and locked.
    if (!ok) {
        ::unlink(name.constData());
        ::close(fd);
        return noHandle;
    }
    return Handle(fd);
}

Handle openLocked(const QString &path, bool *busy, int *code)
{
    *busy = false;
    if (refused(StorageFaults::Call::Open, path, code))
        return noHandle;
    int fd;
    while ((fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)) < 0 &&
           errno == EINTR) {
    }
    if (fd < 0) {
        *code = errno;
        return noHandle;
    }
    // A lock failed by the test hook counts as one held elsewhere. Below, only EWOULDBLOCK sets
    // `*busy`; other errors leave it false.
    if (refused(StorageFaults::Call::Lock, path, code)) {
        *busy = true;
        ::close(fd);
        return noHandle;
    }
    int locked;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        *code = errno;
        *busy = errno == EWOULDBLOCK;
        ::close(fd);
        return noHandle;
    }
    return Handle(fd);
}

Result<QByteArray> readHandle(Handle handle, qint64 maxSize)
{
    const int fd = int(handle);
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return Detail::unread(errno);
    if (!S_ISREG(st.st_mode))
        return Detail::unread(EINVAL);
    // Checked before the buffer is allocated; a file of exactly `maxSize` bytes is still read.
    if (st.st_size > maxSize)
        return Detail::unread(EFBIG);
    QByteArray bytes(qsizetype(st.st_size), '\0');
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, size_t(bytes.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Detail::unread(errno);
        // The file shrank after fstat(): what was read is returned, cut to length. Bytes added
        // since then are not read.
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(qsizetype(done));
    return bytes;
}

// Tells whether `path` still names the open file, which a rename or removal may have changed.
// Inode numbers are unique only within one device, so both are compared; lstat() keeps a link to
// the file from matching.
bool sameFile(Handle handle, const QString &path)
{
    struct stat opened, now;
    return ::fstat(int(handle), &opened) == 0 && ::lstat(native(path).constData(), &now) == 0 &&
           opened.st_ino == now.st_ino && opened.st_dev == now.st_dev;
}

void close(Handle handle)
{
    if (handle != noHandle)
        ::close(int(handle));
}

qint64 currentProcess() { return qint64(::getpid()); }

// Signal 0 sends nothing and only checks that the process exists; EPERM means it does, under
// another user. Zero and negative numbers would address process groups, so they are turned away
// first.
bool processRunning(qint64 pid) { return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM); }

bool renameFolder(const QString &from, const QString &to, int *code)
{
    // rename() would replace an empty folder of that name: it is made sure
    // first that none is there.
    struct stat st;
    // lstat() also finds a link whose target is gone, so that name counts as taken too.
    if (::lstat(native(to).constData(), &st) == 0) {
        *code = EEXIST;
        return false;
    }
    if (::rename(native(from).constData(), native(to).constData()) == 0)
        return true;
    *code = errno;
    return false;
}

} // namespace SysFile
