#include "journal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <atomic>
#include <iterator>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <dirent.h>
#endif

namespace Journal {

namespace {
std::atomic<int> counter{0};

const QByteArray header = "saltmere-journal 3\n";
// Written by earlier versions: no record of the new files' bytes.
const QByteArray headerWithoutRecord = "saltmere-journal 2\n";
const QByteArray trailer = "end\n";
constexpr qint64 maxJournalSize = 1 << 20;

const QString temporaryMark = QStringLiteral(".saltmere-");

// "<pid>-<n>": the part of a temporary file's name after its target's.
const QRegularExpression &tagPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{1,10}-\\d{1,10}$"));
    return pattern;
}

QString temporaryName(const QString &target, const QString &tag)
{
    const QFileInfo info(target);
    return info.path() + QStringLiteral("/.") + info.fileName() + temporaryMark + tag;
}

// The tag of a temporary file beside `target` named as temporaryFor() names
// it; empty for any other name.
QString tagOf(const QString &temporary, const QString &target)
{
    const QString prefix = temporaryName(target, QString());
    if (!temporary.startsWith(prefix))
        return QString();
    const QString tag = temporary.mid(prefix.size());
    return tagPattern().match(tag).hasMatch() ? tag : QString();
}

// The size and SHA-1 of a file's bytes; the error says why they could not
// be read.
Result<void> digestOf(const QString &path, qint64 *size, QByteArray *sha1)
{
    const auto fd = SysFile::openRead(path);
    if (!fd)
        return fd.error();
    QFile in;
    if (!in.open(*fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
#ifdef _WIN32
        const int code = ERROR_INVALID_HANDLE;
#else
        const int code = EBADF;
#endif
        return Error::of(Error::Kind::Read, path, Error::Cause::System, code);
    }
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    qint64 done = 0;
    for (;;) {
        const auto n = SysFile::readAt(*fd, path, done, chunk.data(), chunk.size());
        if (!n)
            return n.error();
        if (*n == 0)
            break;
        hash.addData(QByteArrayView(chunk.constData(), *n));
        done += *n;
    }
    *size = done;
    *sha1 = hash.result();
    return {};
}

// Whether `path` holds the bytes recorded for a step.
bool holdsRecorded(const QString &path, const Step &s)
{
    qint64 size = -1;
    QByteArray sha1;
    return SysFile::probe(path) == SysFile::Kind::Regular && !SysFile::isLink(path) &&
           digestOf(path, &size, &sha1).ok() && size == s.size && sha1 == s.sha1;
}

// The journal's text; a step's record is read from its new file when the
// caller gave none. An error names the file that could not be read.
Result<QByteArray> encode(const std::vector<Step> &steps)
{
    QByteArray bytes = header;
    for (const Step &s : steps) {
        QByteArray line;
        if (s.temporary.isEmpty()) {
            line = "-\t" + s.target.toUtf8().toPercentEncoding("/");
        } else {
            const QString tag = tagOf(s.temporary, s.target);
            if (tag.isEmpty())
                return Error::of(Error::Kind::Other, s.temporary, Error::Cause::ForeignTemporary);
            qint64 size = s.size;
            QByteArray sha1 = s.sha1;
            if (size < 0 || sha1.isEmpty())
                if (auto digested = digestOf(s.temporary, &size, &sha1); digested.failed())
                    return Error::of(Error::Kind::Read, s.temporary, Error::Cause::CannotRead, digested.error().code);
            line = tag.toLatin1() + '\t' + s.target.toUtf8().toPercentEncoding("/") + '\t' +
                   QByteArray::number(size) + '\t' + sha1.toHex();
        }
        bytes += line + '\n';
    }
    return bytes + trailer;
}

// A path as this program writes it: absolute, clean, "/" only.
bool plainAbsolute(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path ||
        path.contains(u'\\') || path.endsWith(u'/'))
        return false;
    for (const QChar c : path)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    for (const QString &part : path.split(u'/'))
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return false;
#ifdef _WIN32
    // Only a drive at the start ("C:/..."): a colon elsewhere names a stream.
    if (path.indexOf(u':', 2) >= 0)
        return false;
#endif
    return true;
}

// The steps of a journal, or why it is not one of this program's.
Result<std::vector<Step>> parse(const QByteArray &bytes)
{
    auto refuse = [](Error::Cause cause, const QString &text = QString()) {
        Error e = Error::of(Error::Kind::Other, QString(), cause);
        e.other = text;
        return e;
    };
    const bool recorded = bytes.startsWith(header);
    if ((!recorded && !bytes.startsWith(headerWithoutRecord)) || !bytes.endsWith(trailer) ||
        bytes.size() < header.size() + trailer.size()) {
        return refuse(Error::Cause::JournalIncomplete);
    }
    const QByteArray body = bytes.mid(header.size(), bytes.size() - header.size() - trailer.size());
    std::vector<Step> steps;
    if (!body.isEmpty() && !body.endsWith('\n')) {
        return refuse(Error::Cause::JournalIncomplete);
    }
    for (const QByteArray &line : body.isEmpty() ? QList<QByteArray>() : body.chopped(1).split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // A new file's size and SHA-1 follow its target, from version 3 on.
        const bool removal = fields.value(0) == "-";
        if (fields.size() != (recorded && !removal ? 4 : 2)) {
            return refuse(Error::Cause::JournalBadLine);
        }
        qint64 size = -1;
        QByteArray sha1;
        if (fields.size() == 4) {
            bool ok = false;
            size = fields[2].toLongLong(&ok);
            sha1 = QByteArray::fromHex(fields[3]);
            if (!ok || size < 0 || fields[3].size() != 40 || sha1.size() != 20 || sha1.toHex() != fields[3]) {
                return refuse(Error::Cause::JournalBadLine);
            }
        }
        const QString tag = QString::fromLatin1(fields[0]);
        const QByteArray decoded = QByteArray::fromPercentEncoding(fields[1]);
        const QString target = QString::fromUtf8(decoded);
        if (target.toUtf8() != decoded || !plainAbsolute(target)) {
            return refuse(Error::Cause::JournalBadPath, QString::fromUtf8(fields[1]));
        }
        if (tag != QLatin1String("-") && !tagPattern().match(tag).hasMatch()) {
            return refuse(Error::Cause::ForeignTemporary, tag);
        }
        steps.push_back({tag == QLatin1String("-") ? QString() : temporaryName(target, tag), target, size, sha1});
    }
    if (steps.empty()) {
        return refuse(Error::Cause::JournalEmpty);
    }
    return steps;
}

// The folder of `path` that is one of `roots` (given resolved), in the
// spelling of `path`, with a "/" after it; empty when none. A journal written
// under one spelling of a folder (through a link) is known under another:
// the folders on the path are compared as resolved, longest first.
QString rootOf(const QString &path, const QStringList &roots)
{
    for (qsizetype at = path.lastIndexOf(u'/'); at > 0; at = path.lastIndexOf(u'/', at - 1)) {
        const QString folder = path.left(at);
        const QString resolved = resolvedFolder(folder);
        for (const QString &root : roots)
            if (!root.isEmpty() && resolved.compare(root, pathCase) == 0)
                return folder + u'/';
    }
    return QString();
}

QStringList resolvedRoots(const QStringList &roots)
{
    QStringList out;
    for (const QString &root : roots)
        if (!root.isEmpty())
            out << resolvedFolder(QDir(root).absolutePath());
    return out;
}

// Why a step may not be carried out on what is on disk now.
std::optional<Error> unsafe(const Step &s, const QString &root)
{
    auto refuse = [](const QString &path, Error::Cause cause) { return Error::of(Error::Kind::Other, path, cause); };
    // No folder below the root may lead elsewhere either.
    for (int at = s.target.indexOf(u'/', root.size()); at > 0; at = s.target.indexOf(u'/', at + 1))
        if (SysFile::isLink(s.target.left(at)))
            return refuse(s.target.left(at), Error::Cause::IsLink);
    for (const QString &path : {s.target, s.temporary}) {
        if (path.isEmpty())
            continue;
        if (SysFile::isLink(path))
            return refuse(path, Error::Cause::IsLink);
        const SysFile::Kind kind = SysFile::probe(path);
        if (kind != SysFile::Kind::Regular && kind != SysFile::Kind::Missing)
            return refuse(path, Error::Cause::StepNotRegular);
    }
    return std::nullopt;
}

Error failure(Error::Kind kind, Error::Cause cause, const QString &journal, int code)
{
    Error e = Error::of(kind, journal, cause, code);
    e.other = journal;
    return e;
}
Error writeFailure(const QString &journal, int code)
{
    return failure(Error::Kind::Write, Error::Cause::JournalWrite, journal, code);
}

QString pendingName(const StorageFolders &folders)
{
    return QStringLiteral("%1/%2-%3.journal.tmp").arg(folders.journal()).arg(SysFile::currentProcess()).arg(counter++);
}

// Moves a journal that is not to be carried out where no start looks again.
Problem setAside(const StorageFolders &folders, const QString &path, Error why)
{
    const QString rejected = folders.journal() + QStringLiteral("/rejected");
    const QString to = rejected + u'/' + QFileInfo(path).fileName();
    Problem problem{Problem::Outcome::MovedAside, path, to, 0, {std::move(why)}};
    auto moved = SysFile::makeFolders(rejected);
    if (moved.ok())
        moved = SysFile::replace(path, to);
    if (moved.ok())
        return problem;
    problem.movedTo.clear();
    const auto removed = SysFile::remove(path);
    problem.outcome = removed.ok() ? Problem::Outcome::Removed : Problem::Outcome::LeftInPlace;
    problem.code = removed.ok() ? moved.error().code : removed.error().code;
    return problem;
}
} // namespace

Result<Begun> begin(const StorageFolders &folders, const std::vector<Step> &steps)
{
    const QString dir = folders.journal();
    if (folders.data().isEmpty())
        return failure(Error::Kind::Write, Error::Cause::JournalFolder, dir, 0);
    if (auto made = SysFile::makeFolders(dir); made.failed())
        return failure(Error::Kind::Write, Error::Cause::JournalFolder, dir, made.error().code);
    const auto bytes = encode(steps);
    if (!bytes)
        return bytes.error();
    const QString pending = pendingName(folders);
    const QString name = pending.chopped(4);
    // Locked before its first byte and under its final name only when whole:
    // a start that finds it either cannot take its lock or finds it complete.
    const auto handle = SysFile::createLocked(pending, *bytes);
    if (!handle)
        return writeFailure(pending, handle.error().code);
    Begun begun{Held(name, *handle), std::nullopt};
    if (auto replaced = SysFile::replace(pending, name); replaced.failed()) {
        (void)SysFile::remove(pending);
        return writeFailure(name, replaced.error().code);
    }
    if (auto synced = SysFile::syncFolder(dir); synced.failed()) {
        // Not known to be on the disk, so nothing may be undone while it is
        // there: a later start would carry it out over the undone files.
        Error notSynced =
            failure(Error::Kind::Unconfirmed, Error::Cause::JournalUnconfirmed, name, synced.error().code);
        if (SysFile::remove(name).ok()) {
            notSynced.kind = Error::Kind::Write;
            return notSynced;
        }
        begun.unconfirmed = std::move(notSynced);
    }
    return begun;
}

Result<void> rewrite(const StorageFolders &folders, Held &journal, const std::vector<Step> &steps)
{
    const auto bytes = encode(steps);
    if (!bytes)
        return bytes.error();
    const QString pending = pendingName(folders);
    const auto handle = SysFile::createLocked(pending, *bytes);
    if (!handle)
        return writeFailure(pending, handle.error().code);
    auto replaced = SysFile::replace(pending, journal.path());
#ifdef _WIN32
    if (replaced.failed()) {
        // Where Windows will not rename over a file that is open, even one
        // shared for deleting: the old journal is let go a moment early.
        journal.swapHandle(SysFile::noHandle);
        replaced = SysFile::replace(pending, journal.path());
    }
#endif
    if (replaced.failed()) {
        (void)SysFile::remove(pending);
        SysFile::close(*handle);
        return writeFailure(journal.path(), replaced.error().code);
    }
    journal.swapHandle(*handle);
    // Not flushed here: until the folder is, a crash finds either journal,
    // and either leaves the files whole.
    return {};
}

bool finish(Held journal)
{
    return SysFile::remove(journal.path()).ok();
}

QStringList recover(const StorageFolders &folders, const QStringList &givenRoots, std::vector<Problem> *problems,
                    std::vector<Problem> *unfinished)
{
    QStringList done;
    if (folders.data().isEmpty())
        return done;
    std::optional<QStringList> roots; // resolved when a journal is met: a click mostly meets none
    const QDir dir(folders.journal());
    static const QRegularExpression pattern(QStringLiteral("^\\d{1,10}-\\d{1,10}\\.journal(\\.tmp)?$"));
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        const QString path = dir.filePath(name);
        if (!pattern.match(name).hasMatch() || SysFile::isLink(path)) {
            if (problems)
                problems->push_back(setAside(folders, path, Error::of(Error::Kind::Other, path, Error::Cause::JournalForeign)));
            continue;
        }
        const auto handle = SysFile::openLocked(path);
        if (!handle)
            continue; // its writer is still at work, or it is gone already
        Held journal(path, *handle);
        if (!SysFile::sameFile(*handle, path))
            continue; // finished and removed while this looked
        if (name.endsWith(QLatin1String(".tmp"))) {
            // Its writer ended before the point of no return: every target is
            // as it was, and the new files are stale temporaries.
            finish(std::move(journal));
            continue;
        }
        const auto bytes = SysFile::readHandle(*handle, maxJournalSize);
        auto steps = bytes ? parse(*bytes)
                           : Error::of(Error::Kind::Read, path, Error::Cause::JournalUnreadable, bytes.error().code);
        if (!steps) {
            if (problems)
                problems->push_back(setAside(folders, path, steps.error()));
            continue;
        }
        if (!roots)
            roots = resolvedRoots(givenRoots);
        QStringList stepRoots;
        for (const Step &s : *steps)
            stepRoots << rootOf(s.target, *roots);
        if (stepRoots.contains(QString()))
            continue; // another game's or careers folder's: its own next start finishes it
        std::optional<Error> why;
        for (size_t i = 0; i < steps->size() && !why; ++i)
            why = unsafe((*steps)[i], stepRoots[qsizetype(i)]);
        if (why) {
            if (problems)
                problems->push_back(setAside(folders, path, *why));
            continue;
        }
        // Every step is looked at before the first is carried out: a change
        // that cannot be finished is not finished halfway.
        std::vector<Error> failures;
        auto failed = [&](Error::Cause cause, const QString &file, const QString &other = QString(), int code = 0) {
            Error e = Error::of(Error::Kind::Other, file, cause, code);
            e.other = other;
            failures.push_back(std::move(e));
        };
        std::vector<bool> renamed(steps->size(), false); // the step is done already
        for (size_t i = 0; i < steps->size(); ++i) {
            const Step &s = (*steps)[i];
            if (s.temporary.isEmpty())
                continue;
            if (SysFile::probe(s.temporary) == SysFile::Kind::Regular) {
                // The new file as it was written: one changed since is not
                // put in the target's place.
                if (s.size >= 0 && !holdsRecorded(s.temporary, s))
                    failed(Error::Cause::NewFileChanged, s.temporary);
            } else if (s.size < 0 || holdsRecorded(s.target, s)) {
                // Renamed into place before the crash. (A journal of an older
                // version recorded nothing to tell: it is taken at its word.)
                renamed[i] = true;
            } else {
                failed(Error::Cause::NewFileGone, s.temporary, s.target);
            }
        }
        QSet<QString> touched;
        for (size_t i = 0; i < steps->size() && failures.empty(); ++i) {
            const Step &s = (*steps)[i];
            if (s.temporary.isEmpty()) {
                if (auto removed = SysFile::remove(s.target); removed.failed())
                    failed(Error::Cause::RemoveFailed, s.target, QString(), removed.error().code);
            } else if (!renamed[i]) {
                if (auto replaced = SysFile::replace(s.temporary, s.target); replaced.failed())
                    failed(Error::Cause::ReplaceFailed, s.target, QString(), replaced.error().code);
            }
            touched.insert(QFileInfo(s.target).path());
        }
        for (const QString &f : touched)
            if (auto synced = SysFile::syncFolder(f); synced.failed())
                failed(Error::Cause::FolderUnsynced, f, QString(), synced.error().code);
        if (!failures.empty()) {
            // Kept, for a later start that can finish it; until then the
            // folders it names are not changed otherwise.
            Problem line{Problem::Outcome::Unfinished, path, QString(), 0, std::move(failures)};
            if (unfinished)
                unfinished->push_back(std::move(line));
            else if (problems)
                problems->push_back(std::move(line));
            continue;
        }
        for (const Step &s : *steps)
            done << s.target;
        finish(std::move(journal));
    }
    return done;
}

QString temporaryFor(const QString &target)
{
    return temporaryName(target, QStringLiteral("%1-%2").arg(SysFile::currentProcess()).arg(counter++));
}

namespace {
// Every new file that a journal in the folder names, as its resolved folder
// and its name; nothing when a journal cannot be read (a living writer's is
// read too: its lock does not keep readers out on Linux, and on Windows its
// new files carry a living process's number).
std::optional<QSet<QString>> namedFiles(const StorageFolders &folders)
{
    QSet<QString> named;
    if (folders.data().isEmpty())
        return named;
    const QDir dir(folders.journal());
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (!name.contains(QLatin1String(".journal")))
            continue;
        const QString path = dir.filePath(name);
        if (SysFile::isLink(path))
            continue;
        const auto fd = SysFile::openRead(path);
        if (!fd) {
            if (SysFile::probe(path) == SysFile::Kind::Missing)
                continue; // finished meanwhile
#ifdef _WIN32
            if (fd.error().code == ERROR_SHARING_VIOLATION || fd.error().code == ERROR_LOCK_VIOLATION)
                continue; // held by its living writer
#endif
            return std::nullopt;
        }
        QFile in;
        in.open(*fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
        QByteArray bytes(qsizetype(qMin<qint64>(in.size(), maxJournalSize)), Qt::Uninitialized);
        const auto n = bytes.isEmpty() ? Result<qint64>(0) : SysFile::readAt(*fd, path, 0, bytes.data(), bytes.size());
#ifdef _WIN32
        if (!n && n.error().code == ERROR_LOCK_VIOLATION)
            continue;
#endif
        if (!n)
            return std::nullopt;
        bytes.truncate(qsizetype(*n));
        if (const auto steps = parse(bytes))
            for (const Step &s : *steps)
                if (!s.temporary.isEmpty())
                    named.insert(resolvedFolder(QFileInfo(s.temporary).path()) + u'/' + QFileInfo(s.temporary).fileName());
    }
    return named;
}
} // namespace

namespace {
// The files in `folder` named as a temporary file is: a dot, and the mark.
// Listed by name first: QDir made a file information and a place in its sort
// for every entry of a dozen folders at every start, which cost more than all
// the files the start reads; the few named so are then asked what they are,
// as QDir::Files would (a link to a file is one, a broken link is not).
QStringList temporaryNames(const QString &folder)
{
    QStringList names;
#ifdef _WIN32
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted))
        if (name.startsWith(u'.') && name.contains(temporaryMark))
            names << name;
#else
    static const QByteArray mark = temporaryMark.toLatin1();
    const QString path = QDir(folder).path(); // "" is ".", as for QDir
    DIR *dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.' || !std::strstr(entry->d_name, mark.constData()))
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        if (QFileInfo(path + u'/' + name).isFile())
            names << name;
    }
    ::closedir(dir);
#endif
    return names;
}
} // namespace

void removeStaleTemporaries(const QStringList &folders, const StorageFolders &journals)
{
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.saltmere-(\\d+)-\\d+$"));
    std::optional<QSet<QString>> named; // read once, when the first stale file is met
    for (const QString &f : folders) {
        const QDir dir(f);
        // Filtered by temporaryNames(), not by a name filter: QDir compiles
        // one into a regular expression at every listing.
        for (const QString &name : temporaryNames(f)) {
            const auto m = pattern.match(name);
            const qint64 pid = m.hasMatch() ? m.captured(1).toLongLong() : -1;
            // This process's own are in use: it has not started a save yet
            // when it looks, but another thread of it could have.
            if (pid <= 0 || pid == SysFile::currentProcess() || SysFile::processRunning(pid))
                continue;
            if (!named) {
                named = namedFiles(journals);
                if (!named)
                    return;
            }
            if (named->contains(resolvedFolder(f) + u'/' + name))
                continue;
            (void)SysFile::remove(dir.filePath(name));
        }
    }
}

QString resolvedFolder(const QString &given)
{
#ifdef _WIN32
    // "C:" alone is the current folder of drive C, not its root: a journal's
    // target elsewhere on the drive would be taken as in the game started there.
    const QString folder = given.size() == 2 && given.at(1) == u':' ? given + u'/' : given;
    // The system's own final path: links, junctions, short names and case
    // as the disk has them.
    const std::wstring name = QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath()).toStdWString();
    HANDLE h = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        wchar_t buffer[32768];
        const DWORD n = GetFinalPathNameByHandleW(h, buffer, DWORD(std::size(buffer)), VOLUME_NAME_DOS);
        CloseHandle(h);
        if (n > 0 && n < std::size(buffer)) {
            QString path = QString::fromWCharArray(buffer, int(n));
            if (path.startsWith(QLatin1String("\\\\?\\UNC\\")))
                path = QStringLiteral("\\\\") + path.mid(8);
            else if (path.startsWith(QLatin1String("\\\\?\\")))
                path = path.mid(4);
            return QDir::cleanPath(QDir::fromNativeSeparators(path));
        }
    }
#else
    const QString &folder = given;
#endif
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace Journal
