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

using Detail::readFailure;
using Detail::writeFailure;
using StorageFaults::Call;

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

// Whether the test hook lets a call go on; its code in `*injected` when not.
bool letGo(Call call, const QString &path, int *injected)
{
    *injected = StorageFaults::check(call, path);
    return *injected == 0;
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
template <typename SystemCall>
bool retryWhileHeld(const QString &path, int *code, SystemCall call)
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

Result<Kind> look(const QString &path)
{
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME)
            return Kind::Missing;
        return readFailure(path, int(error));
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return Kind::Folder;
    return attributes & FILE_ATTRIBUTE_DEVICE ? Kind::Other : Kind::Regular;
}

Result<int> openRead(const QString &path)
{
    if (const int injected = StorageFaults::check(Call::Open, path))
        return readFailure(path, injected);
    HANDLE h = INVALID_HANDLE_VALUE;
    int code = 0;
    const bool opened = retryWhileHeld(path, &code, [&] {
        h = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        return h != INVALID_HANDLE_VALUE;
    });
    if (!opened)
        return readFailure(path, code);
    const int fd = _open_osfhandle(intptr_t(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return readFailure(path, ERROR_TOO_MANY_OPEN_FILES);
    }
    return fd;
}

Result<qint64> readAt(int fd, const QString &path, qint64 offset, char *into, qint64 n)
{
    if (const int injected = StorageFaults::check(Call::Read, path))
        return readFailure(path, injected);
    OVERLAPPED at = {};
    at.Offset = DWORD(quint64(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = DWORD(quint64(offset) >> 32);
    DWORD got = 0;
    if (!ReadFile(HANDLE(_get_osfhandle(fd)), into, DWORD(qMin<qint64>(n, 1 << 30)), &got, &at)) {
        const DWORD error = GetLastError();
        if (error == ERROR_HANDLE_EOF)
            return qint64(0);
        return readFailure(path, int(error));
    }
    return qint64(got);
}

Result<void> writeNew(const QString &path, const QByteArray &bytes, const QString &)
{
    if (const int injected = StorageFaults::check(Call::Open, path))
        return writeFailure(path, injected);
    HANDLE h = INVALID_HANDLE_VALUE;
    int code = 0;
    const bool created = retryWhileHeld(path, &code, [&] {
        h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        return h != INVALID_HANDLE_VALUE;
    });
    if (!created)
        return writeFailure(path, code);
    int injected = 0;
    bool ok = letGo(Call::Write, path, &injected) && writeAll(h, bytes) && letGo(Call::Sync, path, &injected) &&
              FlushFileBuffers(h);
    if (!ok)
        code = injected ? injected : int(GetLastError());
    if (!CloseHandle(h) && ok) {
        code = int(GetLastError());
        ok = false;
    }
    if (ok)
        return {};
    DeleteFileW(wide(path).c_str());
    return writeFailure(path, code);
}

Result<void> replace(const QString &from, const QString &to)
{
    if (const int injected = StorageFaults::check(Call::Rename, to))
        return writeFailure(to, injected);
    // Held open by another program: the target (the game reading it), or,
    // for a new file, the new file itself (a scanner looking at it).
    const bool targetThere = GetFileAttributesW(wide(to).c_str()) != INVALID_FILE_ATTRIBUTES;
    int code = 0;
    if (retryWhileHeld(targetThere ? to : from, &code, [&] {
            return MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
        }))
        return {};
    return writeFailure(to, code);
}

Result<void> syncFolder(const QString &folder)
{
    if (const int injected = StorageFaults::check(Call::FolderSync, folder))
        return writeFailure(folder, injected);
    return {}; // MOVEFILE_WRITE_THROUGH: the rename is on the disk when it returns
}

Result<void> remove(const QString &path)
{
    if (const int injected = StorageFaults::check(Call::Remove, path))
        return writeFailure(path, injected);
    int code = 0;
    if (retryWhileHeld(path, &code, [&] { return DeleteFileW(wide(path).c_str()) != FALSE; }) ||
        code == ERROR_FILE_NOT_FOUND)
        return {};
    return writeFailure(path, code);
}

bool readOnlyMark(const QString &path)
{
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

Result<void> makeFolders(const QString &path)
{
    if (const int injected = StorageFaults::check(Call::MakeFolder, path))
        return writeFailure(path, injected);
    if (probe(path) == Kind::Folder)
        return {}; // the usual case: one look, no calls for every folder on the way
    const QString clean = QDir::cleanPath(path);
    const int root = clean.startsWith(QLatin1String("//")) ? 2 : clean.indexOf(u'/') + 1;
    for (int at = clean.indexOf(u'/', root); ; at = clean.indexOf(u'/', at + 1)) {
        const QString part = at < 0 ? clean : clean.left(at);
        if (!part.isEmpty() && !CreateDirectoryW(wide(part).c_str(), nullptr)) {
            const DWORD error = GetLastError();
            if (error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED)
                return writeFailure(path, int(error));
        }
        if (at < 0)
            break;
    }
    const DWORD attributes = GetFileAttributesW(wide(clean).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    const int code = attributes == INVALID_FILE_ATTRIBUTES ? int(GetLastError()) : 0;
    return writeFailure(path, code ? code : int(ERROR_DIRECTORY));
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

Result<Handle> createLocked(const QString &path, const QByteArray &bytes)
{
    if (const int injected = StorageFaults::check(Call::Open, path))
        return writeFailure(path, injected);
    // Shared for deleting: the holder removes a finished journal while it
    // still holds it, and renames it while it writes.
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return writeFailure(path, int(GetLastError()));
    int injected = 0;
    const bool ok = letGo(Call::Lock, path, &injected) && lockHandle(h, false) &&
                    letGo(Call::Write, path, &injected) && writeAll(h, bytes) &&
                    letGo(Call::Sync, path, &injected) && FlushFileBuffers(h);
    if (!ok) {
        const int code = injected ? injected : int(GetLastError());
        DeleteFileW(wide(path).c_str());
        CloseHandle(h);
        return writeFailure(path, code);
    }
    return Handle(h);
}

Result<Handle> openLocked(const QString &path)
{
    if (const int injected = StorageFaults::check(Call::Open, path))
        return readFailure(path, injected);
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    // A journal its holder removed while holding it cannot be opened until
    // the holder lets go (access denied, or a sharing violation): it is still
    // in use, as one whose lock is taken.
    if (h == INVALID_HANDLE_VALUE)
        return readFailure(path, int(GetLastError()));
    const int injected = StorageFaults::check(Call::Lock, path);
    if (injected || !lockHandle(h, false)) {
        const int code = injected ? injected : int(GetLastError());
        CloseHandle(h);
        return readFailure(path, code);
    }
    return Handle(h);
}

Result<QByteArray> readHandle(Handle handle, qint64 maxSize)
{
    HANDLE h = HANDLE(handle);
    LARGE_INTEGER size = {};
    LARGE_INTEGER start = {};
    if (!GetFileSizeEx(h, &size) || !SetFilePointerEx(h, start, nullptr, FILE_BEGIN))
        return readFailure(QString(), int(GetLastError()));
    if (size.QuadPart > maxSize)
        return readFailure(QString(), ERROR_FILE_TOO_LARGE);
    QByteArray bytes(qsizetype(size.QuadPart), '\0');
    qint64 done = 0;
    while (done < bytes.size()) {
        DWORD n = 0;
        if (!ReadFile(h, bytes.data() + done, DWORD(bytes.size() - done), &n, nullptr))
            return readFailure(QString(), int(GetLastError()));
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

} // namespace SysFile
