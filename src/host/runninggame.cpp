#include "runninggame.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>

#include <algorithm>
#include <cctype>
#include <future>
#include <iterator>

#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>
#else
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace RunningGame {

namespace {
// A program's name as a copy of it may carry it: no folder, no ".exe", any case.
QString stem(QString name)
{
    name = name.toLower();
    if (name.endsWith(QLatin1String(".exe")))
        name.chop(4);
    return name;
}

// The editor's own name, which no copy of it in the game folder is taken for.
QString ownStem(const QString &ownProgram) { return stem(QFileInfo(ownProgram).fileName()); }

// The editor's own program, as find() leaves it out; also where no
// application object is made (the commands for scripts).
QString ownProgram()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
#ifdef _WIN32
    wchar_t path[32768];
    const DWORD length = GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    return QDir::fromNativeSeparators(QString::fromWCharArray(path, int(length)));
#else
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
#endif
}
} // namespace

std::optional<Process> find(const QString &gameDir) { return find(gameDir, ownProgram()); }

namespace {
// The look-up's thread posts its answer to this object and ends; the object
// waits for the thread before it goes, so the answer is never posted to an
// object that is gone, and Qt drops it unread if the object goes first.
class Pending : public QObject
{
public:
    using QObject::QObject;
    ~Pending() override
    {
        if (m_thread.valid())
            m_thread.wait();
    }
    std::future<void> m_thread;
};
} // namespace

void findThen(const QString &gameDir, QObject *context, std::function<void(const std::optional<Process> &)> then)
{
    auto *pending = new Pending(context);
    pending->m_thread =
        std::async(std::launch::async, [pending, gameDir, own = ownProgram(), then = std::move(then)]() mutable {
            const std::optional<Process> game = find(gameDir, own);
            QMetaObject::invokeMethod(
                pending,
                [pending, game, then = std::move(then)] {
                    pending->deleteLater();
                    then(game);
                },
                Qt::QueuedConnection);
        });
}

#ifdef _WIN32

std::optional<Process> find(const QString &gameDir, const QString &ownProgram)
{
    QString dir = QFileInfo(gameDir).canonicalFilePath();
    if (dir.isEmpty())
        dir = QDir::cleanPath(QFileInfo(gameDir).absoluteFilePath());
    dir = QDir::fromNativeSeparators(dir);
    if (!dir.endsWith(u'/'))
        dir += u'/';
    const DWORD self = GetCurrentProcessId();
    const QString own = ownStem(ownProgram);
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::optional<Process> found;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry)) {
        // The system's own (0, 4) and this editor; a copy of it by its name,
        // before the process is opened at all.
        if (entry.th32ProcessID == self || entry.th32ProcessID <= 4 ||
            stem(QString::fromWCharArray(entry.szExeFile)) == own)
            continue;
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (!process)
            continue; // another user's, or gone: not ours to wait for
        wchar_t image[32768];
        DWORD size = DWORD(std::size(image));
        const bool named = QueryFullProcessImageNameW(process, 0, image, &size);
        CloseHandle(process);
        if (!named)
            continue;
        const QString path = QDir::fromNativeSeparators(QString::fromWCharArray(image, int(size)));
        if (path.startsWith(dir, Qt::CaseInsensitive))
            found = Process{qint64(entry.th32ProcessID), QDir::toNativeSeparators(path)};
    }
    CloseHandle(snapshot);
    return found;
}

#else

namespace {
// Every call of the lookup runs for each process on the machine: plain
// system calls and bytes, no Qt strings, until a candidate is found.

// The real path of a file, or nothing.
QByteArray realPath(const QByteArray &path)
{
    char buffer[PATH_MAX];
    return ::realpath(path.constData(), buffer) ? QByteArray(buffer) : QByteArray();
}

// `path` is below `dir` (a real path without its final slash; "" for /).
bool inside(const QByteArray &path, const QByteArray &dir, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    if (path.size() <= dir.size() + 1 || path[dir.size()] != '/')
        return false;
    if (cs == Qt::CaseSensitive)
        return path.startsWith(dir);
    return qstrnicmp(path.constData(), dir.constData(), size_t(dir.size())) == 0;
}

// A small /proc file whole (a command line or an environment, NUL-separated).
QByteArray readProc(const char *path, qsizetype limit)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    // Grown as it fills, up to `limit`: an environment is a few kilobytes,
    // and a buffer of the limit's size made every Wine process on the
    // machine cost a megabyte of heap at start.
    QByteArray bytes(std::min<qsizetype>(limit, 16 << 10), Qt::Uninitialized);
    qsizetype have = 0;
    while (have < limit) {
        if (have == bytes.size())
            bytes.resize(std::min(limit, bytes.size() * 2));
        const ssize_t n = ::read(fd, bytes.data() + have, size_t(bytes.size() - have));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        have += n;
    }
    ::close(fd);
    bytes.truncate(have);
    return bytes;
}

// "/proc/<pid>/<file>" into `path`, which holds any pid's: made for every
// process at every look-up, by hand, where snprintf parsed its format each
// time for a third of the look-up's instructions.
void procPath(char (&path)[300], const char *pid, const char *file)
{
    const size_t p = std::strlen(pid), f = std::strlen(file);
    std::memcpy(path, "/proc/", 6);
    std::memcpy(path + 6, pid, p);
    path[6 + p] = '/';
    std::memcpy(path + 7 + p, file, f + 1);
}

// Looked up in place: split into entries, a Wine process's environment of
// some kilobytes cost more allocations than the whole walk over /proc.
QByteArray environment(const QByteArray &environ, const QByteArray &name)
{
    const char *entry = environ.constData();
    const char *const end = entry + environ.size();
    while (entry < end) {
        const char *next = static_cast<const char *>(std::memchr(entry, '\0', size_t(end - entry)));
        if (!next)
            next = end;
        const qsizetype length = next - entry;
        if (length > name.size() && entry[name.size()] == '=' &&
            std::memcmp(entry, name.constData(), size_t(name.size())) == 0)
            return QByteArray(entry + name.size() + 1, length - name.size() - 1);
        entry = next + 1;
    }
    return {};
}

bool namesExe(const QByteArray &commandLine)
{
    const char *bytes = commandLine.constData();
    for (qsizetype i = 0; i + 4 <= commandLine.size(); ++i)
        if (bytes[i] == '.' && qstrnicmp(bytes + i, ".exe", 4) == 0)
            return true;
    return false;
}

bool endsWithExe(const QByteArray &arg)
{
    return arg.size() > 4 && qstrnicmp(arg.constData() + arg.size() - 4, ".exe", 4) == 0;
}

// The Linux path of a program named on a Wine command line: a Windows path
// through the prefix's drives ("C:\…" is <prefix>/dosdevices/c:/…, Z: is /
// unless the prefix says otherwise), or a Linux path as Proton passes it.
// Empty for anything else (a name relative to the working folder).
QByteArray programPath(QByteArray arg, const char *pid, QByteArray *environ)
{
    for (const char *device : {"\\??\\", "\\\\?\\"})
        if (arg.startsWith(device))
            arg.remove(0, qsizetype(std::strlen(device)));
    if (arg.startsWith('/'))
        return arg;
    if (arg.size() < 4 || !std::isalpha(uchar(arg[0])) || arg[1] != ':' || (arg[2] != '\\' && arg[2] != '/'))
        return {};
    if (environ->isNull()) {
        char path[300];
        procPath(path, pid, "environ");
        *environ = readProc(path, 1 << 20);
        if (environ->isNull())
            *environ = QByteArray(""); // read once, also when unreadable
    }
    QByteArray prefix = environment(*environ, "WINEPREFIX");
    if (prefix.isEmpty()) {
        QByteArray home = environment(*environ, "HOME");
        if (home.isEmpty())
            home = QFile::encodeName(QDir::homePath());
        prefix = home + "/.wine";
    }
    const char drive = char(std::tolower(uchar(arg[0])));
    QByteArray root = realPath(prefix + "/dosdevices/" + drive + ':');
    if (root.isEmpty()) {
        if (drive != 'z')
            return {};
        root = "";
    }
    if (root == "/")
        root = "";
    QByteArray rest = arg.mid(2);
    rest.replace('\\', '/');
    return root + rest;
}

// Whether a program path (from a Wine command line) is in the game folder:
// by its real path when it is there as written, else by its letters, which
// Windows compares without regard to case.
bool programInside(const QByteArray &path, const QByteArray &dir)
{
    const QByteArray real = realPath(path);
    return real.isEmpty() ? inside(path, dir, Qt::CaseInsensitive) : inside(real, dir);
}
} // namespace

std::optional<Process> find(const QString &gameDir, const QString &ownProgram)
{
    QByteArray dir = realPath(QFile::encodeName(gameDir));
    if (dir.isEmpty())
        dir = QFile::encodeName(QDir::cleanPath(QFileInfo(gameDir).absoluteFilePath()));
    if (dir.endsWith('/'))
        dir.chop(1);
    const QByteArray ownExe = realPath("/proc/self/exe");
    const QString own = ownStem(ownProgram);
    const pid_t self = ::getpid();
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return std::nullopt;
    std::optional<Process> found;
    // A candidate is judged by name only when it is in the game folder.
    const auto notTheEditor = [&](const QByteArray &program) {
        const qsizetype slash = program.lastIndexOf('/');
        return program != ownExe && stem(QFile::decodeName(program.mid(slash + 1))) != own;
    };
    while (!found) {
        const dirent *entry = ::readdir(proc);
        if (!entry)
            break;
        const char *name = entry->d_name;
        if (name[0] < '1' || name[0] > '9')
            continue;
        char *end = nullptr;
        const long pid = std::strtol(name, &end, 10);
        if (*end != '\0' || pid == self)
            continue;
        char path[300];
        procPath(path, name, "exe");
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path, target, sizeof target - 1);
        // Kernel threads have no program; another user's processes cannot be
        // looked into, and their game does not write this player's careers.
        if (length <= 0)
            continue;
        QByteArray program(target, length);
        if (program.endsWith(" (deleted)"))
            program.chop(10);
        if (inside(program, dir)) {
            if (notTheEditor(program))
                found = Process{pid, QFile::decodeName(program)};
            continue;
        }
        // Wine and Proton: the program is wine's loader; the Windows program
        // is named on the command line.
        procPath(path, name, "cmdline");
        const QByteArray commandLine = readProc(path, 4096);
        if (!namesExe(commandLine))
            continue;
        QByteArray environ;
        for (const QByteArray &arg : commandLine.split('\0')) {
            if (!endsWithExe(arg))
                continue;
            const QByteArray named = programPath(arg, name, &environ);
            if (!named.isEmpty() && programInside(named, dir) && notTheEditor(named)) {
                found = Process{pid, QFile::decodeName(arg)};
                break;
            }
        }
    }
    ::closedir(proc);
    return found;
}

#endif

} // namespace RunningGame
