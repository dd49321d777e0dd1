#include "gamelock.h"

#include "sysfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace LockWait {

QDeadlineTimer deadline()
{
    // Long enough for another writer's change of a few files, short enough
    // that a player or a script is told soon who is in the way.
    return QDeadlineTimer(3000);
}

Try until(const QDeadlineTimer &deadline, const std::function<Try()> &attempt, const std::function<void()> &firstBusy)
{
    int pause = 5;
    bool told = false;
    for (;;) {
        const Try result = attempt();
        if (result != Try::Busy || deadline.hasExpired())
            return result;
        if (!told && firstBusy) {
            told = true;
            firstBusy();
        }
        // Growing pauses: a holder that is quick is followed at once, one
        // that takes long is not asked hundreds of times.
        const qint64 left = deadline.remainingTime();
        QThread::msleep(ulong(qBound(qint64(1), qMin(qint64(pause), left), qint64(500))));
        pause = qMin(pause * 2, 500);
    }
}

} // namespace LockWait

namespace {
constexpr qintptr noHandle = -1;
const QByteArray holderMark = QByteArrayLiteral("saltmere-edit lock 1");
constexpr int holderSize = 1024;

QString programName()
{
    // Asked once: only words for a waiter, and two system calls at every
    // click otherwise.
    static const QString name = [] {
#ifdef _WIN32
        wchar_t path[MAX_PATH] = {};
        const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
        return QFileInfo(QString::fromWCharArray(path, int(n))).completeBaseName();
#else
        return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).fileName();
#endif
    }();
    return name;
}

QByteArray holderBytes(const QString &doing)
{
    QString what = doing;
    what.replace(u'\n', u' ').replace(u'\r', u' ');
    QByteArray bytes = holderMark + '\n' + QByteArray::number(SysFile::currentProcess()) + '\n' +
                       programName().toUtf8() + '\n' + QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8() +
                       '\n' + what.toUtf8().left(holderSize / 2) + '\n';
    // Always as long, written over the last holder's words without cutting
    // the file: a file cut and written again is flushed to the disk at its
    // close by some file systems (ext4), which would cost every click.
    bytes.append(qMax(0, holderSize - int(bytes.size())), ' ');
    return bytes;
}

using Cause = Error::Cause;

// Why a lock file that someone replaced with something else is not used.
Cause notAFile(const QString &path)
{
    if (SysFile::isLink(path))
        return Cause::LockFileIsLink;
    switch (SysFile::probe(path)) {
    case SysFile::Kind::Folder:
        return Cause::LockFileIsFolder;
    case SysFile::Kind::Other:
        return Cause::LockFileIsDevice;
    default:
        return Cause::LockFileNotRegular;
    }
}

#ifdef _WIN32
std::wstring wide(const QString &path) { return QDir::toNativeSeparators(path).toStdWString(); }

qintptr openLockFile(const QString &path, int *code, Cause *why)
{
    // Not through a link or a junction someone put there.
    if (SysFile::isLink(path)) {
        *code = int(ERROR_CANT_ACCESS_FILE);
        *why = notAFile(path);
        return noHandle;
    }
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *code = int(GetLastError());
        *why = Cause::LockFileUnusable;
        return noHandle;
    }
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        *code = int(ERROR_CANT_ACCESS_FILE);
        *why = notAFile(path);
        return noHandle;
    }
    return qintptr(h);
}

// The lock covers one byte far beyond the holder's words: Windows locks are
// binding on reads too, and a waiter reads who holds it.
OVERLAPPED lockedByte()
{
    OVERLAPPED at = {};
    at.OffsetHigh = 1;
    return at;
}

struct Opened {}; // nothing to check after the lock

LockWait::Try tryLock(qintptr &h, Opened &, const QString &path, int *code, Cause *why)
{
    if (h == noHandle && (h = openLockFile(path, code, why)) == noHandle)
        return LockWait::Try::Failed;
    OVERLAPPED at = lockedByte();
    if (LockFileEx(HANDLE(h), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
        return LockWait::Try::Taken;
    const DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
        return LockWait::Try::Busy;
    *code = int(error);
    *why = Cause::LockFileUnusable;
    return LockWait::Try::Failed;
}

void writeHolder(qintptr h, const QByteArray &bytes)
{
    // Only words for a waiter: a failure here costs the lock nothing.
    SetFilePointer(HANDLE(h), 0, nullptr, FILE_BEGIN);
    DWORD written = 0;
    WriteFile(HANDLE(h), bytes.constData(), DWORD(bytes.size()), &written, nullptr);
}

void closeLockFile(qintptr h, bool locked)
{
    if (locked) {
        // Let go at once: a lock left to the close may outlive it a while.
        OVERLAPPED at = lockedByte();
        UnlockFileEx(HANDLE(h), 0, 1, 0, &at);
    }
    CloseHandle(HANDLE(h));
}
#else
// `*st`: what was opened, for the check after the lock.
qintptr openLockFile(const QString &path, int *code, Cause *why, struct stat *st)
{
    int fd;
    // Not through a link, and not a pipe or a device someone put there.
    while ((fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                        0666)) < 0 &&
           errno == EINTR) {
    }
    if (fd < 0) {
        *code = errno;
        *why = *code == ELOOP || *code == EISDIR ? notAFile(path) : Cause::LockFileUnusable;
        return noHandle;
    }
    const bool known = ::fstat(fd, st) == 0;
    if (!known || !S_ISREG(st->st_mode)) {
        *code = !known ? errno : EINVAL;
        *why = !known ? Cause::LockFileUnusable : notAFile(path);
        ::close(fd);
        return noHandle;
    }
    return fd;
}

// What a lock file's handle was opened on: an open file stays the same file.
using Opened = struct stat;

LockWait::Try tryLock(qintptr &h, Opened &opened, const QString &path, int *code, Cause *why)
{
    if (h == noHandle && (h = openLockFile(path, code, why, &opened)) == noHandle)
        return LockWait::Try::Failed;
    if (::flock(int(h), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK || errno == EINTR)
            return LockWait::Try::Busy;
        *code = errno;
        *why = Cause::LockFileUnusable;
        return LockWait::Try::Failed;
    }
    // A lock file removed and made anew while this one waited locks nothing:
    // whoever comes next locks the file now at the path.
    struct stat now;
    if (::stat(QFile::encodeName(path).constData(), &now) == 0 && opened.st_ino == now.st_ino &&
        opened.st_dev == now.st_dev)
        return LockWait::Try::Taken;
    ::close(int(h));
    h = noHandle;
    return LockWait::Try::Busy;
}

void writeHolder(qintptr h, const QByteArray &bytes)
{
    // Only words for a waiter: a failure here costs the lock nothing.
    if (::pwrite(int(h), bytes.constData(), size_t(bytes.size()), 0) < 0) {
    }
}

void closeLockFile(qintptr h, bool) { ::close(int(h)); }
#endif
} // namespace

GameLock::GameLock(GameLock &&other) noexcept : m_handles(std::move(other.m_handles)) { other.m_handles.clear(); }

GameLock &GameLock::operator=(GameLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_handles = std::move(other.m_handles);
        other.m_handles.clear();
    }
    return *this;
}

GameLock::~GameLock() { release(); }

void GameLock::release()
{
    // The words go before the lock: another program that takes the lock
    // next is not named after this holder.
    static const QByteArray blank(holderSize, ' ');
    for (qintptr h : m_handles) {
        writeHolder(h, blank);
        closeLockFile(h, true);
    }
    m_handles.clear();
}

QString GameLock::lockFile(const QString &locksFolder, const QString &folder)
{
    // One folder, one name, however it was reached: through a link, with a
    // trailing separator, or (on Windows) in another case.
    const QFileInfo info(folder);
    QString path = info.canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(info.absoluteFilePath());
#ifdef _WIN32
    path = QDir::toNativeSeparators(path).toLower();
    // Known by its volume and its final path there: a drive letter, a
    // mapped or network name and a junction reach one folder.
    HANDLE h = CreateFileW(wide(info.absoluteFilePath()).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        wchar_t buffer[32768];
        const DWORD n = GetFinalPathNameByHandleW(h, buffer, DWORD(sizeof buffer / sizeof *buffer), VOLUME_NAME_GUID);
        CloseHandle(h);
        if (n > 0 && n < sizeof buffer / sizeof *buffer)
            path = QString::fromWCharArray(buffer, int(n)).toLower();
    }
#endif
    const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex();
    return locksFolder + QStringLiteral("/folder-") + QString::fromLatin1(digest) + QStringLiteral(".lock");
}

std::optional<GameLock::Holder> GameLock::holder(const QString &locksFolder, const QString &folder)
{
    const QString path = lockFile(locksFolder, folder);
    // A pipe put in its place would make the open wait.
    if (SysFile::probe(path) != SysFile::Kind::Regular)
        return std::nullopt;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = in.read(holderSize).split('\n');
    if (lines.size() < 5 || lines[0] != holderMark)
        return std::nullopt;
    Holder h;
    bool ok = false;
    h.process = lines[1].toLongLong(&ok);
    // Words left by a holder that has ended (a crash leaves them) would name
    // it for whoever holds the lock now, which may be another program.
    if (!ok || !SysFile::processRunning(h.process))
        return std::nullopt;
    // Another program's words, shown in a box or on a terminal: no control
    // characters get through.
    auto text = [](const QByteArray &line) {
        QString t = QString::fromUtf8(line);
        for (QChar &c : t)
            if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
                c = QChar(u'?');
        return t;
    };
    h.program = text(lines[2]);
    h.since = QDateTime::fromString(QString::fromUtf8(lines[3]), Qt::ISODate);
    h.doing = text(lines[4]);
    return h;
}

Result<GameLock> GameLock::take(
    const QString &locksFolder, const QStringList &folders, const QString &doing,
    const std::function<void(const QString &folder, const std::optional<Holder> &holder)> &waiting,
    const QDeadlineTimer &deadline)
{
    std::vector<std::pair<QString, QString>> wanted; // lock file, folder
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        const QString file = lockFile(locksFolder, folder);
        if (std::none_of(wanted.begin(), wanted.end(), [&](const auto &w) { return w.first == file; }))
            wanted.emplace_back(file, folder);
    }
    // The same order for every writer, whichever folder it names first.
    std::sort(wanted.begin(), wanted.end());
    // A failure shows at the open, with its cause. Made only when it is not
    // there: one look at every click rather than a refused mkdir and a look.
    if (!wanted.empty() && SysFile::probe(locksFolder) != SysFile::Kind::Folder)
        QDir().mkpath(locksFolder);
    GameLock lock;
    const QByteArray me = holderBytes(doing);
    // One bound for the whole wait.
    for (const auto &[file, folder] : wanted) {
        int code = 0;
        Cause why = Cause::LockFileUnusable;
        qintptr h = noHandle;
        Opened opened{};
        const LockWait::Try result = LockWait::until(
            deadline, [&, &file = file] { return tryLock(h, opened, file, &code, &why); },
            [&, &folder = folder] {
                if (waiting)
                    waiting(folder, holder(locksFolder, folder));
            });
        if (result != LockWait::Try::Taken) {
            if (h != noHandle)
                closeLockFile(h, false);
            if (result == LockWait::Try::Busy) {
                Error busy = Error::of(Error::Kind::Busy, folder, Cause::HeldByOther);
                busy.other = file;
                busy.holder = holder(locksFolder, folder);
                return busy;
            }
            return Error::of(Error::Kind::Other, file, why, code);
        }
        writeHolder(h, me);
        lock.m_handles.push_back(h);
    }
    return lock;
}
