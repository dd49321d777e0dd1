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
QString readFailure(int code) { return QStringLiteral("无法读取：%1").arg(SysFile::readReason(code)); }

// Opens a regular file for reading; a folder, a device or a pipe is refused
// before the open, which would wait for a pipe's writer.
bool openRegular(QFile &in, const QString &path, QString *why)
{
    int code = 0;
    switch (SysFile::probe(path, &code)) {
    case SysFile::Kind::Missing:
        *why = QStringLiteral("文件不存在");
        return false;
    case SysFile::Kind::Folder:
        *why = QStringLiteral("这是一个文件夹");
        return false;
    case SysFile::Kind::Other:
        *why = QStringLiteral("不是普通文件");
        return false;
    case SysFile::Kind::Unknown:
        *why = readFailure(code);
        return false;
    case SysFile::Kind::Regular:
        break;
    }
    const int fd = SysFile::openRead(path, &code);
    if (fd < 0) {
        *why = readFailure(code);
        return false;
    }
    in.setFileName(path);
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        *why = QStringLiteral("无法读取：%1").arg(in.errorString());
        return false;
    }
    return true;
}

// The rest of an open file, when it holds no more than `maxSize` bytes.
std::optional<QByteArray> readOpened(QFile &in, qint64 maxSize, QString *why)
{
    // Sized by the file, not by the limit: read(maxSize + 1) alone would
    // reserve the whole limit for every file, and keep it with the bytes.
    if (in.size() - in.pos() > maxSize) {
        *why = QStringLiteral("文件太大");
        return std::nullopt;
    }
    const qint64 expected = qMax<qint64>(0, in.size() - in.pos());
    QByteArray bytes = in.read(expected + 1); // one byte more shows a file that grew since
    while (bytes.size() <= maxSize && bytes.size() > expected && in.error() == QFileDevice::NoError) {
        const QByteArray more = in.read(qMin<qint64>(64 * 1024, maxSize + 1 - bytes.size()));
        if (more.isEmpty())
            break;
        bytes += more;
    }
    if (in.error() != QFileDevice::NoError) {
        *why = QStringLiteral("无法读取：%1").arg(in.errorString());
        return std::nullopt;
    }
    if (bytes.size() > maxSize) {
        *why = QStringLiteral("文件太大");
        return std::nullopt;
    }
    return bytes;
}

// Another program (an editor of its own, a second copy of this one) keeps
// the file locked past the wait: this change gives up rather than hang.
QString lockedByOther(const QString &path)
{
    return QStringLiteral("文件被另一个程序锁定：%1").arg(QDir::toNativeSeparators(path));
}

// Why a file cannot be written at `path` at all, before anything is tried.
std::optional<QString> refuseTarget(const QString &path)
{
    switch (SysFile::probe(QFileInfo(path).path())) {
    case SysFile::Kind::Folder:
        break;
    case SysFile::Kind::Missing:
        return QStringLiteral("文件夹不存在");
    default:
        return QStringLiteral("路径中有一部分不是文件夹");
    }
    int code = 0;
    switch (SysFile::probe(path, &code)) {
    case SysFile::Kind::Folder:
        return QStringLiteral("这是一个文件夹");
    case SysFile::Kind::Other:
        return QStringLiteral("不是普通文件");
    case SysFile::Kind::Unknown:
        return SysFile::reason(code);
    case SysFile::Kind::Regular:
        // No write permission at all is the player's read-only mark, as the
        // attribute is on Windows: kept also where root could write anyway.
        if (SysFile::readOnlyMark(path))
            return QStringLiteral("文件是只读的");
        break;
    case SysFile::Kind::Missing:
        break;
    }
    return std::nullopt;
}

// Writes the new content beside the target, whole and flushed.
std::optional<QString> writeBeside(const QString &target, const QString &temporary, const QByteArray &bytes)
{
    int code = 0;
    if (SysFile::writeNew(temporary, bytes, target, &code))
        return std::nullopt;
    return SysFile::reason(code);
}
} // namespace

std::optional<FileError> saveFile(const QString &path, const QByteArray &bytes)
{
    if (auto why = refuseTarget(path))
        return FileError{path, *why};
    const QString temporary = Journal::temporaryFor(path);
    if (auto why = writeBeside(path, temporary, bytes))
        return FileError{path, *why};
    int code = 0;
    if (!SysFile::replace(temporary, path, &code)) {
        int ignored = 0;
        SysFile::remove(temporary, &ignored);
        return FileError{path, SysFile::reason(code)};
    }
    const QString folder = QFileInfo(path).path();
    if (!SysFile::syncFolder(folder, &code))
        return FileError{folder, SysFile::reason(code), true};
    return std::nullopt;
}

std::optional<QString> saveFileAtomically(const QString &path, const QByteArray &bytes)
{
    if (auto error = saveFile(path, bytes))
        return error->unconfirmed ? QStringLiteral("已替换，但无法确认已写入磁盘：%1").arg(error->reason)
                                  : error->reason;
    return std::nullopt;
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
std::optional<FileError> syncFolders(const QStringList &paths)
{
    for (const QString &f : foldersOf(paths)) {
        int code = 0;
        if (!SysFile::syncFolder(f, &code))
            return FileError{f, SysFile::reason(code), true};
    }
    return std::nullopt;
}
} // namespace

std::optional<FileError> replaceFilesAtomically(const std::vector<FileReplacement> &files,
                                                const StorageFolders &folders)
{
    if (files.empty())
        return std::nullopt;
    if (files.size() == 1 && !files[0].remove)
        return saveFile(files[0].path, files[0].bytes);
    struct Pending {
        QString path;
        QString temporary; // empty: the file is removed
        std::optional<QByteArray> old; // nothing: the file did not exist
    };
    std::vector<Pending> pending;
    int code = 0;
    auto dropTemporaries = [&](size_t from) {
        for (size_t i = from; i < pending.size(); ++i)
            if (!pending[i].temporary.isEmpty())
                SysFile::remove(pending[i].temporary, &code);
    };
    // Every new file whole on the disk before the first target changes.
    for (const FileReplacement &f : files) {
        Pending p{f.path, QString(), f.before};
        if (auto why = refuseTarget(f.path)) {
            dropTemporaries(0);
            return FileError{f.path, *why};
        }
        if (!p.old && SysFile::probe(f.path) == SysFile::Kind::Regular) {
            QString why;
            p.old = readWholeFile(f.path, qint64(1) << 31, &why);
            if (!p.old) {
                dropTemporaries(0);
                return FileError{f.path, why};
            }
        }
        if (!f.remove) {
            p.temporary = Journal::temporaryFor(f.path);
            if (auto why = writeBeside(f.path, p.temporary, f.bytes)) {
                dropTemporaries(0);
                return FileError{f.path, *why};
            }
        }
        pending.push_back(std::move(p));
    }
    std::vector<Journal::Step> steps;
    QStringList paths;
    for (const Pending &p : pending) {
        steps.push_back({p.temporary, p.path});
        paths << p.path;
    }
    QString why, unconfirmed;
    auto journal = Journal::begin(folders, steps, &why, &unconfirmed);
    if (!journal) {
        dropTemporaries(0);
        return FileError{pending.front().path, why};
    }
    for (size_t i = 0; i < pending.size(); ++i) {
        const Pending &p = pending[i];
        const bool done = p.temporary.isEmpty() ? SysFile::remove(p.path, &code)
                                                : SysFile::replace(p.temporary, p.path, &code);
        if (done)
            continue;
        FileError error{p.path, SysFile::reason(code)};
        if (!unconfirmed.isEmpty()) {
            // The journal may or may not be on the disk, and could not be
            // taken back: the next start finishes the change.
            error.reason += QStringLiteral("；下次启动时会完成这次修改");
            error.unconfirmed = true;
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
                ready = !writeBeside(back.path, temporary, *back.old);
            }
            if (ready) {
                undo.push_back({temporary, back.path});
                undone << back.path;
            }
        }
        QString journalWhy;
        if (ready && !undo.empty())
            ready = Journal::rewrite(folders, *journal, undo, &journalWhy);
        else if (ready)
            ready = Journal::finish(std::move(*journal)); // nothing replaced yet: the journal goes first
        if (!ready) {
            // Neither way can be made certain now: the change's journal
            // stays, with its new files, and the next start finishes it.
            for (const Journal::Step &s : undo)
                if (!s.temporary.isEmpty())
                    SysFile::remove(s.temporary, &code);
            error.reason += QStringLiteral("；已替换的文件未能改回原样，下次启动时会完成这次修改");
            error.unconfirmed = true;
            return error;
        }
        dropTemporaries(i);
        bool back = true;
        for (const Journal::Step &s : undo) {
            const bool ok = s.temporary.isEmpty() ? SysFile::remove(s.target, &code)
                                                  : SysFile::replace(s.temporary, s.target, &code);
            if (!ok) {
                back = false;
                error.reason += QStringLiteral("；%1 已被替换，未能改回原样（下次启动时会再试）")
                                    .arg(QDir::toNativeSeparators(s.target));
            }
        }
        if (!back) {
            error.unconfirmed = true;
            return error; // the undo's journal stays for the next start
        }
        if (auto notSynced = syncFolders(undone)) {
            // The undo's journal stays: the next start makes sure of it.
            Q_UNUSED(notSynced);
            return error;
        }
        if (!undo.empty())
            Journal::finish(std::move(*journal));
        return error;
    }
    if (auto notSynced = syncFolders(paths)) {
        // The journal stays: the next start makes sure of the change.
        return notSynced;
    }
    if (!unconfirmed.isEmpty())
        return FileError{folders.journal(), unconfirmed, true};
    Journal::finish(std::move(*journal));
    return std::nullopt;
}

#ifdef _WIN32
FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::_close(m_fd);
}

std::optional<QByteArray> readAndLock(const QString &path, qint64 maxSize, QString *why, FileLock *lock,
                                      const StorageFolders &folders)
{
    // Windows does not replace a file that is open, so the lock is not held
    // on the file itself but on a lock file of its own in the program's data
    // folder (nothing is added to the game's folders), named by the file's
    // full path as Windows compares paths.
    const QString folder = folders.locks();
    int made = 0;
    if (folders.data().isEmpty() || !SysFile::makeFolders(folder, &made)) {
        *why = QStringLiteral("无法建立锁文件夹 %1：%2")
                   .arg(QDir::toNativeSeparators(folder),
                        folders.data().isEmpty() ? QStringLiteral("没有数据文件夹") : SysFile::reason(made));
        return std::nullopt;
    }
    const QByteArray key = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toLower().toUtf8();
    const QString lockPath =
        folder + u'/' + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex()) +
        QStringLiteral(".lock");
    HANDLE h = CreateFileW(QDir::toNativeSeparators(lockPath).toStdWString().c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *why = QStringLiteral("无法建立锁文件 %1：%2").arg(QDir::toNativeSeparators(lockPath),
                                                          SysFile::reason(int(GetLastError())));
        return std::nullopt;
    }
    FileLock held(::_open_osfhandle(intptr_t(h), 0));
    if (const int injected = StorageFaults::check(StorageFaults::Call::Lock, path)) {
        *why = QStringLiteral("无法锁定：%1").arg(SysFile::reason(injected));
        return std::nullopt;
    }
    DWORD error = 0;
    const LockWait::Try locked = LockWait::until(LockWait::deadline(), [&] {
        OVERLAPPED whole = {};
        if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole))
            return LockWait::Try::Taken;
        error = GetLastError();
        return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? LockWait::Try::Busy
                                                                          : LockWait::Try::Failed;
    });
    if (locked == LockWait::Try::Busy) {
        *why = lockedByOther(path);
        return std::nullopt;
    }
    if (locked == LockWait::Try::Failed) {
        *why = QStringLiteral("无法锁定：%1").arg(SysFile::reason(int(error)));
        return std::nullopt;
    }
    auto bytes = readWholeFile(path, maxSize, why);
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

std::optional<QByteArray> readAndLock(const QString &path, qint64 maxSize, QString *why, FileLock *lock,
                                      const StorageFolders &)
{
    const QByteArray name = QFile::encodeName(path);
    // One bound for the whole wait, also when the file is replaced meanwhile.
    const QDeadlineTimer deadline = LockWait::deadline();
    for (int attempt = 0; attempt < 100; ++attempt) {
        QFile in;
        if (!openRegular(in, path, why))
            return std::nullopt;
        // The lock belongs to the open file, so it outlives `in` on a copy of
        // its handle.
        FileLock held(::fcntl(in.handle(), F_DUPFD_CLOEXEC, 0));
        if (const int injected = StorageFaults::check(StorageFaults::Call::Lock, path)) {
            *why = QStringLiteral("无法锁定：%1").arg(SysFile::reason(injected));
            return std::nullopt;
        }
        int code = 0;
        const LockWait::Try locked = LockWait::until(deadline, [&] {
            if (::flock(in.handle(), LOCK_EX | LOCK_NB) == 0)
                return LockWait::Try::Taken;
            code = errno;
            return code == EWOULDBLOCK || code == EINTR ? LockWait::Try::Busy : LockWait::Try::Failed;
        });
        if (locked == LockWait::Try::Busy) {
            *why = lockedByOther(path);
            return std::nullopt;
        }
        if (locked == LockWait::Try::Failed) {
            *why = QStringLiteral("无法锁定：%1").arg(SysFile::reason(code));
            return std::nullopt;
        }
        struct stat opened, now;
        if (::fstat(in.handle(), &opened) != 0 || ::stat(name.constData(), &now) != 0 ||
            now.st_ino != opened.st_ino || now.st_dev != opened.st_dev)
            continue; // replaced while we waited: lock the new file
        auto bytes = readOpened(in, maxSize, why);
        if (bytes)
            *lock = std::move(held);
        return bytes;
    }
    *why = QStringLiteral("文件一直在被别的程序替换");
    return std::nullopt;
}
#endif

std::optional<QByteArray> readWholeFile(const QString &path, qint64 maxSize, QString *why)
{
    QFile in;
    if (!openRegular(in, path, why))
        return std::nullopt;
    return readOpened(in, maxSize, why);
}

std::optional<QByteArray> readFileBlock(const QString &path, qint64 offset, qint64 lastByte, QString *why)
{
    QFile in;
    if (!openRegular(in, path, why))
        return std::nullopt;
    const qint64 size = lastByte + 1;
    QByteArray bytes;
    if (in.seek(offset))
        bytes = in.read(size);
    if (bytes.size() != size) {
        *why = in.error() != QFileDevice::NoError
                   ? QStringLiteral("无法读取：%1").arg(in.errorString())
                   : QStringLiteral("文件太短：需要至少 %1 字节，只有 %2 字节").arg(offset + size).arg(in.size());
        return std::nullopt;
    }
    return bytes;
}
