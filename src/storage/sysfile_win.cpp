#include "sysfile.h"
#include "sysfile_p.h"

#include <QDir>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace SysFile {

QString systemText(int code)
{
    wchar_t *text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, DWORD(code), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    const QString out = n ? QString::fromWCharArray(text, int(n)).trimmed() : QString();
    LocalFree(text);
    return out;
}

using Detail::refused;

namespace {
std::wstring wide(const QString &path) { return QDir::toNativeSeparators(path).toStdWString(); }

// Whether a failure is the file held open for a moment by another program
// (the game, an antivirus scanner, a backup tool). Access is denied also to a
// file that is open without its deletion shared, or about to be deleted: then
// the file is there and writable, unlike one marked read-only.
bool heldForAMoment(DWORD error, const QString &path)
{
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
        return true;
    if (error != ERROR_ACCESS_DENIED)
        return false;
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY));
}

// Writes all of `bytes` at the file's position; false with GetLastError() set.
bool writeAll(HANDLE h, const QByteArray &bytes)
{
    for (qint64 done = 0; done < bytes.size();) {
        DWORD n = 0;
        if (!WriteFile(h, bytes.constData() + done, DWORD(qMin<qint64>(bytes.size() - done, 1 << 30)), &n, nullptr) ||
            n == 0)
            return false;
        done += n;
    }
    return true;
}

// Calls `call` (a system call that sets GetLastError() when it fails) again
// while `path` is held by another program, with growing pauses, about a
// second in all, as databases do against scanners that open every new file.
// A file still held after that has its code in `*code` as a sharing
// violation, whichever of the two codes said so.
template <typename Call>
bool retryWhileHeld(const QString &path, int *code, Call call)
{
    DWORD pause = 10, waited = 0;
    for (;;) {
        if (call())
            return true;
        const DWORD error = GetLastError();
        const bool held = heldForAMoment(error, path);
        if (!held || waited >= 1000) {
            *code = held ? int(ERROR_SHARING_VIOLATION) : int(error);
            return false;
        }
        Sleep(pause);
        waited += pause;
        pause = qMin<DWORD>(pause * 2, 250);
    }
}
} // namespace

Kind probe(const QString &path, int *code)
{
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (code)
            *code = int(error);
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME
                   ? Kind::Missing
                   : Kind::Unknown;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return Kind::Folder;
    return attributes & FILE_ATTRIBUTE_DEVICE ? Kind::Other : Kind::Regular;
}

int openRead(const QString &path, int *code)
{
    if (refused(StorageFaults::Call::Open, path, code))
        return -1;
    HANDLE h = INVALID_HANDLE_VALUE;
    const bool opened = retryWhileHeld(path, code, [&] {
        h = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        return h != INVALID_HANDLE_VALUE;
    });
    if (!opened)
        return -1;
    const int fd = _open_osfhandle(intptr_t(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        *code = ERROR_TOO_MANY_OPEN_FILES;
        CloseHandle(h);
    }
    return fd;
}

qint64 readAt(int fd, const QString &path, qint64 offset, char *into, qint64 n, int *code)
{
    if (refused(StorageFaults::Call::Read, path, code))
        return -1;
    OVERLAPPED at = {};
    at.Offset = DWORD(quint64(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = DWORD(quint64(offset) >> 32);
    DWORD got = 0;
    if (!ReadFile(HANDLE(_get_osfhandle(fd)), into, DWORD(qMin<qint64>(n, 1 << 30)), &got, &at)) {
        const DWORD error = GetLastError();
        if (error == ERROR_HANDLE_EOF)
            return 0;
        *code = int(error);
        return -1;
    }
    return qint64(got);
}

bool writeNew(const QString &path, const QByteArray &bytes, const QString &, int *code)
{
    if (refused(StorageFaults::Call::Open, path, code))
        return false;
    HANDLE h = INVALID_HANDLE_VALUE;
    const bool created = retryWhileHeld(path, code, [&] {
        h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        return h != INVALID_HANDLE_VALUE;
    });
    if (!created)
        return false;
    int injected = 0;
    bool ok = !refused(StorageFaults::Call::Write, path, &injected) && writeAll(h, bytes);
    if (ok && refused(StorageFaults::Call::Sync, path, &injected))
        ok = false;
    ok = ok && FlushFileBuffers(h);
    if (!ok)
        *code = injected ? injected : int(GetLastError());
    if (!CloseHandle(h) && ok) {
        *code = int(GetLastError());
        ok = false;
    }
    if (!ok)
        DeleteFileW(wide(path).c_str());
    return ok;
}

bool replace(const QString &from, const QString &to, int *code)
{
    if (refused(StorageFaults::Call::Rename, to, code))
        return false;
    // Held open by another program: the target (the game reading it), or,
    // for a new file, the new file itself (a scanner looking at it).
    const bool targetThere = GetFileAttributesW(wide(to).c_str()) != INVALID_FILE_ATTRIBUTES;
    return retryWhileHeld(targetThere ? to : from, code, [&] {
        return MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
               FALSE;
    });
}

bool syncFolder(const QString &folder, int *code)
{
    if (refused(StorageFaults::Call::FolderSync, folder, code))
        return false;
    return true; // MOVEFILE_WRITE_THROUGH: the rename is on the disk when it returns
}

bool remove(const QString &path, int *code)
{
    if (refused(StorageFaults::Call::Remove, path, code))
        return false;
    if (retryWhileHeld(path, code, [&] { return DeleteFileW(wide(path).c_str()) != FALSE; }))
        return true;
    return *code == ERROR_FILE_NOT_FOUND;
}

bool readOnlyMark(const QString &path)
{
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

bool makeFolders(const QString &path, int *code)
{
    if (refused(StorageFaults::Call::MakeFolder, path, code))
        return false;
    if (probe(path) == Kind::Folder)
        return true; // the usual case: one look, no calls for every folder on the way
    const QString clean = QDir::cleanPath(path);
    const int root = clean.startsWith(QLatin1String("//")) ? 2 : clean.indexOf(u'/') + 1;
    for (int at = clean.indexOf(u'/', root); ; at = clean.indexOf(u'/', at + 1)) {
        const QString part = at < 0 ? clean : clean.left(at);
        if (!part.isEmpty() && !CreateDirectoryW(wide(part).c_str(), nullptr)) {
            const DWORD error = GetLastError();
            if (error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED) {
                *code = int(error);
                return false;
            }
        }
        if (at < 0)
            break;
    }
    if (probe(clean, code) == Kind::Folder)
        return true;
    if (*code == 0)
        *code = ERROR_DIRECTORY;
    return false;
}

bool isLink(const QString &path)
{
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

namespace {
// Far beyond any journal's bytes, so that a lock never stands in the way of
// a read or a write through another handle.
constexpr DWORD lockOffsetHigh = 0x40000000;

bool lockHandle(HANDLE h, bool wait)
{
    OVERLAPPED at = {};
    at.OffsetHigh = lockOffsetHigh;
    return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY), 0, 1, 0, &at);
}
} // namespace

Handle createLocked(const QString &path, const QByteArray &bytes, int *code)
{
    if (refused(StorageFaults::Call::Open, path, code))
        return noHandle;
    // Shared for deleting: the holder removes a finished journal while it
    // still holds it, and renames it while it writes.
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *code = int(GetLastError());
        return noHandle;
    }
    int injected = 0;
    bool ok = !refused(StorageFaults::Call::Lock, path, &injected) && lockHandle(h, false);
    ok = ok && !refused(StorageFaults::Call::Write, path, &injected) && writeAll(h, bytes);
    ok = ok && !refused(StorageFaults::Call::Sync, path, &injected) && FlushFileBuffers(h);
    if (!ok) {
        *code = injected ? injected : int(GetLastError());
        DeleteFileW(wide(path).c_str());
        CloseHandle(h);
        return noHandle;
    }
    return Handle(h);
}

Handle openLocked(const QString &path, bool *busy, int *code)
{
    *busy = false;
    if (refused(StorageFaults::Call::Open, path, code))
        return noHandle;
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *code = int(GetLastError());
        // A journal its holder removed while holding it cannot be opened
        // until the holder lets go: it is still in use.
        *busy = *code == ERROR_ACCESS_DENIED || *code == ERROR_SHARING_VIOLATION;
        return noHandle;
    }
    if (refused(StorageFaults::Call::Lock, path, code) || !lockHandle(h, false)) {
        if (!*code)
            *code = int(GetLastError());
        *busy = true;
        CloseHandle(h);
        return noHandle;
    }
    return Handle(h);
}

Result<QByteArray> readHandle(Handle handle, qint64 maxSize)
{
    HANDLE h = HANDLE(handle);
    LARGE_INTEGER size = {};
    LARGE_INTEGER start = {};
    if (!GetFileSizeEx(h, &size) || !SetFilePointerEx(h, start, nullptr, FILE_BEGIN))
        return Detail::unread(int(GetLastError()));
    if (size.QuadPart > maxSize)
        return Detail::unread(ERROR_FILE_TOO_LARGE);
    QByteArray bytes(qsizetype(size.QuadPart), '\0');
    qint64 done = 0;
    while (done < bytes.size()) {
        DWORD n = 0;
        if (!ReadFile(h, bytes.data() + done, DWORD(bytes.size() - done), &n, nullptr))
            return Detail::unread(int(GetLastError()));
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(qsizetype(done));
    return bytes;
}

bool sameFile(Handle handle, const QString &path)
{
    HANDLE other = CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (other == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION a = {}, b = {};
    const bool same = GetFileInformationByHandle(HANDLE(handle), &a) && GetFileInformationByHandle(other, &b) &&
                      a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
                      a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(other);
    return same;
}

void close(Handle handle)
{
    if (handle != noHandle)
        CloseHandle(HANDLE(handle));
}

qint64 currentProcess() { return qint64(GetCurrentProcessId()); }

bool processRunning(qint64 pid)
{
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!h)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD status = 0;
    const bool running = GetExitCodeProcess(h, &status) && status == STILL_ACTIVE;
    CloseHandle(h);
    return running;
}

bool renameFolder(const QString &from, const QString &to, int *code)
{
    // No MOVEFILE_REPLACE_EXISTING: a folder of that name is never replaced.
    if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), 0))
        return true;
    *code = int(GetLastError());
    return false;
}

} // namespace SysFile
