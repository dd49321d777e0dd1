#include "writeprobe.h"

#include "faults.h"
#include "sysfile.h"

#include <QDir>
#include <QFile>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace WriteProbe {

#ifdef _WIN32
namespace {
// ERROR_ELEVATION_REQUIRED, which not every SDK's headers name.
constexpr int elevationRequired = 740;
} // namespace

Answer folder(const QString &path)
{
    switch (SysFile::probe(path)) {
    case SysFile::Kind::Missing:
        return {Refusal::Missing, ERROR_PATH_NOT_FOUND};
    case SysFile::Kind::Folder:
        break;
    default:
        return {Refusal::Other, ERROR_DIRECTORY};
    }
    // The rights of a folder are its access list, the user's token and, under
    // Program Files, elevation: asking the system to make a file is the one
    // question that weighs them all. The file is hidden, deleted when its
    // handle closes, and never holds a byte.
    const QString probe = QDir(path).filePath(QStringLiteral(".saltmere-probe-%1").arg(SysFile::currentProcess()));
    const int injected = StorageFaults::check(StorageFaults::Call::Open, probe);
    HANDLE h = injected ? INVALID_HANDLE_VALUE : CreateFileW(QDir::toNativeSeparators(probe).toStdWString().c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                           nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return {};
    }
    const int code = injected ? injected : int(GetLastError());
    switch (code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
    case elevationRequired:
        return {Refusal::NeedsAdministrator, code};
    case ERROR_WRITE_PROTECT:
        return {Refusal::ReadOnlyFileSystem, code};
    case ERROR_FILE_EXISTS:
        return {}; // another start of this process number probing: the folder takes files
    default:
        return {Refusal::Other, code};
    }
}
#else
Answer folder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::stat(name.constData(), &st) != 0)
        return {errno == ENOENT ? Refusal::Missing : Refusal::Other, errno};
    if (!S_ISDIR(st.st_mode))
        return {Refusal::Other, ENOTDIR};
    // No write permission for anyone is the player's mark, as for a file:
    // kept also where root could write anyway.
    if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
        return {Refusal::ReadOnlyMark, EACCES};
    struct statvfs fs;
    if (::statvfs(name.constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY))
        return {Refusal::ReadOnlyFileSystem, EROFS};
    const int injected = StorageFaults::check(StorageFaults::Call::Open, path);
    const int code = injected ? injected
                     : ::faccessat(AT_FDCWD, name.constData(), W_OK | X_OK, AT_EACCESS) != 0 ? errno
                                                                                            : 0;
    if (code)
        return {code == EROFS                   ? Refusal::ReadOnlyFileSystem
                : code == EACCES || code == EPERM ? Refusal::NoPermission
                                                  : Refusal::Other,
                code};
    return {};
}
#endif

} // namespace WriteProbe
