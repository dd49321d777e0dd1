#include "fileio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <memory>

#ifndef _WIN32
#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
// The common reasons in the player's language, the system's words after them
// where they add something.
QString reasonFor(const QString &system, const QString &path)
{
    struct Known {
        const char *system;
        const char *reason;
    };
    static const Known known[] = {
        {"Permission denied", "没有权限"},        {"Read-only file system", "文件系统是只读的"},
        {"No space left", "磁盘已满"},            {"No such file or directory", "文件或文件夹不存在"},
        {"File too large", "文件太大"},           {"Is a directory", "这是一个文件夹"},
        {"Disk quota exceeded", "磁盘配额已满"},
    };
    for (const Known &k : known) {
        if (!system.contains(QLatin1String(k.system), Qt::CaseInsensitive))
            continue;
        QString reason = QString::fromUtf8(k.reason);
        const QString folder = QFileInfo(path).path();
        if (qstrcmp(k.system, "Permission denied") == 0 && !QFileInfo(folder).isWritable())
            reason = QStringLiteral("文件夹 %1 不能写入").arg(QDir::toNativeSeparators(folder));
        return reason + QStringLiteral("（%1）").arg(system);
    }
    return system;
}

// Opens a regular file for reading; a folder, a device or a pipe is refused
// before the open, which would wait for a pipe's writer.
bool openRegular(QFile &in, const QString &path, QString *why)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        *why = !info.exists() ? QStringLiteral("文件不存在")
               : info.isDir() ? QStringLiteral("这是一个文件夹")
                              : QStringLiteral("不是普通文件");
        return false;
    }
    in.setFileName(path);
    if (!in.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("无法读取：%1").arg(reasonFor(in.errorString(), path));
        return false;
    }
    return true;
}

// The rest of an open file, when it holds no more than `maxSize` bytes.
std::optional<QByteArray> readOpened(QFile &in, const QString &path, qint64 maxSize, QString *why)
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
        *why = QStringLiteral("无法读取：%1").arg(reasonFor(in.errorString(), path));
        return std::nullopt;
    }
    if (bytes.size() > maxSize) {
        *why = QStringLiteral("文件太大");
        return std::nullopt;
    }
    return bytes;
}

#ifndef _WIN32
// The replacement keeps the old file's mode, and its owner and group as far
// as this user may set them.
void keepOwnerAndMode(int fd, const struct stat &old)
{
    if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, uid_t(-1), old.st_gid) != 0) {
        // Neither may be kept: the file becomes this user's, as any new file.
    }
    fchmod(fd, old.st_mode & 07777);
}
#endif

// Unbuffered: a buffered QFileDevice can report a short write (a full disk, a
// size limit) as success at commit and leave a truncated file.
std::optional<QString> writeWhole(QSaveFile &out, const QByteArray &bytes)
{
    const QString path = out.fileName();
    if (!QFileInfo(QFileInfo(path).path()).isDir())
        return QStringLiteral("文件夹不存在");
    const QFileInfo target(path);
    if (target.exists() && !target.isFile())
        return target.isDir() ? QStringLiteral("这是一个文件夹") : QStringLiteral("不是普通文件");
    // No write permission at all is the player's read-only mark, as the
    // attribute is on Windows: kept also where root could write anyway.
    const QFileDevice::Permissions writable =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (target.exists() && !(target.permissions() & writable))
        return QStringLiteral("文件是只读的");
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return reasonFor(out.errorString(), path);
#ifndef _WIN32
    struct stat old;
    if (target.exists() && ::stat(QFile::encodeName(path).constData(), &old) == 0)
        keepOwnerAndMode(out.handle(), old);
#endif
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = out.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            const QString why =
                QStringLiteral("写入中断（磁盘已满或文件大小受限？）：%1").arg(reasonFor(out.errorString(), path));
            out.cancelWriting();
            return why;
        }
        done += n;
    }
    return std::nullopt;
}
} // namespace

std::optional<QString> saveFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile out(path);
    if (auto why = writeWhole(out, bytes))
        return why;
    if (!out.commit())
        return reasonFor(out.errorString(), path);
    return std::nullopt;
}

std::optional<FileError> replaceFilesAtomically(const std::vector<FileReplacement> &files)
{
    struct Pending {
        QString path;
        std::unique_ptr<QSaveFile> out;
        std::optional<QByteArray> old; // nothing: the file did not exist
    };
    std::vector<Pending> pending;
    for (const auto &[path, bytes, before] : files) {
        Pending p{path, std::make_unique<QSaveFile>(path), before};
        // A lone file needs no way back: its rename is the whole change.
        if (files.size() > 1 && !p.old && QFileInfo::exists(path)) {
            QString why;
            p.old = readWholeFile(path, qint64(1) << 31, &why);
            if (!p.old)
                return FileError{path, why};
        }
        if (auto why = writeWhole(*p.out, bytes))
            return FileError{path, *why};
        pending.push_back(std::move(p));
    }
    for (size_t i = 0; i < pending.size(); ++i) {
        if (pending[i].out->commit())
            continue;
        FileError error{pending[i].path, reasonFor(pending[i].out->errorString(), pending[i].path)};
        for (size_t j = i + 1; j < pending.size(); ++j)
            pending[j].out->cancelWriting();
        for (size_t j = 0; j < i; ++j) {
            const Pending &done = pending[j];
            const bool undone = done.old ? !saveFileAtomically(done.path, *done.old) : QFile::remove(done.path);
            if (!undone)
                error.reason += QStringLiteral("；%1 已被替换，未能改回原样").arg(QDir::toNativeSeparators(done.path));
        }
        return error;
    }
    return std::nullopt;
}

#ifdef _WIN32
FileLock::~FileLock() = default;

std::optional<QByteArray> readAndLock(const QString &path, qint64 maxSize, QString *why, FileLock *)
{
    return readWholeFile(path, maxSize, why);
}
#else
FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<QByteArray> readAndLock(const QString &path, qint64 maxSize, QString *why, FileLock *lock)
{
    const QByteArray name = QFile::encodeName(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        QFile in;
        if (!openRegular(in, path, why))
            return std::nullopt;
        // The lock belongs to the open file, so it outlives `in` on a copy of
        // its handle.
        FileLock held(::dup(in.handle()));
        while (::flock(in.handle(), LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat opened, now;
        if (::fstat(in.handle(), &opened) != 0 || ::stat(name.constData(), &now) != 0 ||
            now.st_ino != opened.st_ino || now.st_dev != opened.st_dev)
            continue; // replaced while we waited: lock the new file
        auto bytes = readOpened(in, path, maxSize, why);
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
    return readOpened(in, path, maxSize, why);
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
                   ? QStringLiteral("无法读取：%1").arg(reasonFor(in.errorString(), path))
                   : QStringLiteral("文件太短：需要至少 %1 字节，只有 %2 字节").arg(offset + size).arg(in.size());
        return std::nullopt;
    }
    return bytes;
}
