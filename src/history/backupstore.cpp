#include "backupstore.h"

#include "storage/gamepaths.h"
#include "storage/journal.h"
#include "storage/sysfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#ifndef _WIN32
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace {
const QString manifestName = QStringLiteral("files.txt");
const QString timeFormat = QStringLiteral("yyyy-MM-dd HH-mm-ss");
// The list's first line: when the run started (ms), its place among runs of
// that time, and the process that made it. Four fields, so that older
// versions, which read only lines of five, pass over it.
const QByteArray headerTag = "saltmere-run";
// After the files: what each held once the run's change succeeded. Six
// fields, which older versions, reading only lines of five, pass over.
const QByteArray afterTag = "saltmere-after";
// An entry's number, its kind and what it takes back (four fields).
const QByteArray entryTag = "saltmere-entry";
// The player's words for the entry (two fields).
const QByteArray wordsTag = "saltmere-words";
// Where a version of a file is kept: area, path, before|after, SHA-1.
const QByteArray objectTag = "saltmere-object";
// Deltas on deltas are read one after the other: at most this many.
constexpr int maxDepth = 32;
constexpr qint64 maxFileSize = qint64(1) << 31;

QByteArray kindName(BackupStore::Kind kind)
{
    return kind == BackupStore::Kind::Undo ? "undo" : kind == BackupStore::Kind::Redo ? "redo" : "change";
}

} // namespace

qint64 BackupStore::entryNumber(QString name)
{
    if (name.startsWith(u'#'))
        name.remove(0, 1);
    if (name.isEmpty() || name.size() > 15)
        return 0;
    for (const QChar c : name)
        if (c < u'0' || c > u'9')
            return 0;
    return name.toLongLong();
}

namespace {
// An entry's list ("12.txt") or its mark ("12.open-<pid>"): the number.
// Read by hand: every name of the entries folder goes through here on every
// click.
qint64 listNumber(const QString &file, qint64 *owner = nullptr)
{
    auto digits = [&](qsizetype from, qsizetype most) {
        qsizetype to = from;
        while (to < file.size() && to - from < most && file[to] >= u'0' && file[to] <= u'9')
            ++to;
        return to;
    };
    const qsizetype dot = digits(0, 15);
    if (dot == 0 || dot >= file.size() || file[dot] != u'.')
        return 0;
    const QStringView rest = QStringView(file).sliced(dot + 1);
    qint64 by = 0;
    if (rest != QLatin1String("txt")) {
        const QLatin1String open("open-");
        const qsizetype end = digits(dot + 1 + open.size(), file.size());
        if (!rest.startsWith(open) || end != file.size() || end == dot + 1 + open.size())
            return 0;
        by = QStringView(file).sliced(dot + 1 + open.size()).toLongLong();
    }
    if (owner)
        *owner = by;
    return QStringView(file).first(dot).toLongLong();
}

QByteArray line(const BackupStore::Entry &e)
{
    return areaName(e.area).toUtf8() + '\t' + e.relative.toUtf8().toPercentEncoding() + '\t' + (e.existed ? "1" : "0") + '\t' +
           QByteArray::number(e.modified.isValid() ? e.modified.toMSecsSinceEpoch() : 0) + '\t' +
           QByteArray::number(e.size) + '\n';
}

QByteArray afterLine(const BackupStore::Entry &e)
{
    const BackupStore::Entry::Stamp &a = *e.after;
    return afterTag + '\t' + areaName(e.area).toUtf8() + '\t' + e.relative.toUtf8().toPercentEncoding() + '\t' +
           (a.exists ? "1" : "0") + '\t' + QByteArray::number(a.size) + '\t' + a.sha1.toHex() + '\n';
}

// A path below `base`, with "/" separators; nothing when it is not below it.
std::optional<QString> below(const QString &base, const QString &path)
{
    if (base.isEmpty())
        return std::nullopt;
    const QString b = QDir::cleanPath(QDir::fromNativeSeparators(base));
    const QString p = QDir::cleanPath(QDir::fromNativeSeparators(path));
    if (!p.startsWith(b + u'/', Qt::CaseInsensitive))
        return std::nullopt;
    return p.mid(b.size() + 1);
}

// "yyyy-MM-dd HH-mm-ss" or that and " (n)": the run's time and n. Without
// `withTime` the time is not made (each local time costs a look at the
// system's time zone, which a start spends nothing on).
std::optional<std::pair<QDateTime, qint64>> parseRunName(const QString &name, bool withTime = true)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2} \\d{2}-\\d{2}-\\d{2})(?: \\((\\d{1,9})\\))?$"));
    const auto m = pattern.match(name);
    if (!m.hasMatch())
        return std::nullopt;
    QDateTime time;
    if (withTime) {
        time = QDateTime::fromString(m.captured(1), timeFormat);
        if (!time.isValid())
            return std::nullopt;
    }
    return std::make_pair(time, m.hasCaptured(2) ? m.captured(2).toLongLong() : qint64(1));
}

// The start of an object: its kind, and for a delta its depth and base.
QByteArray objectHead(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return QByteArray();
    return in.read(42);
}

// How many bytes two versions share at their start, and at their end (of at
// most `most` bytes): compared in blocks first, as a click changes one value
// of a file of a hundred kilobytes.
constexpr qsizetype compareBlock = 256;
qsizetype sharedStart(const char *a, const char *b, qsizetype most)
{
    qsizetype n = 0;
    while (n + compareBlock <= most && std::memcmp(a + n, b + n, compareBlock) == 0)
        n += compareBlock;
    while (n < most && a[n] == b[n])
        ++n;
    return n;
}

qsizetype sharedEnd(const char *aEnd, const char *bEnd, qsizetype most)
{
    qsizetype n = 0;
    while (n + compareBlock <= most &&
           std::memcmp(aEnd - n - compareBlock, bEnd - n - compareBlock, compareBlock) == 0)
        n += compareBlock;
    while (n < most && aEnd[-1 - n] == bEnd[-1 - n])
        ++n;
    return n;
}

// The program's temporary files and folders: ".<name>.saltmere-<pid>-<n>".
qint64 temporaryOwner(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.saltmere-(\\d+)-\\d+$"));
    const auto m = pattern.match(name);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// The mark of a run being written: ".<run>.open.saltmere-<pid>-<n>".
std::optional<std::pair<QString, qint64>> markOf(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\.(.+)\\.open\\.saltmere-(\\d+)-\\d+$"));
    const auto m = pattern.match(name);
    if (!m.hasMatch())
        return std::nullopt;
    return std::make_pair(m.captured(1), m.captured(2).toLongLong());
}

bool ownerGone(qint64 pid) { return pid > 0 && pid != SysFile::currentProcess() && !SysFile::processRunning(pid); }

// What a folder holds, each entry's kind told by the listing itself: no call
// for each entry on a start that finds nothing to clean.
struct FolderEntry {
    QString name, path;
    bool link = false; // a symbolic link, or on Windows any reparse point (a junction)
    bool folder = false;
};

QList<FolderEntry> entries(const QString &folder)
{
    QList<FolderEntry> out;
#ifdef _WIN32
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        FolderEntry e{info.fileName(), info.filePath()};
        e.link = info.isSymLink() || SysFile::isLink(e.path);
        e.folder = !e.link && info.isDir();
        out << e;
    }
#else
    // The entries folder of a long history holds a thousand lists and is
    // listed on every click: read as the system gives it, a tenth of what a
    // QDirIterator spends on each name.
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return out;
    while (const dirent *d = ::readdir(dir)) {
        const char *name = d->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        FolderEntry e{QFile::decodeName(name), QString()};
        e.path = folder + u'/' + e.name;
        unsigned char type = d->d_type;
        if (type == DT_UNKNOWN) {
            // A file system that does not tell: the entry itself is looked at.
            struct stat st;
            if (::lstat(QFile::encodeName(e.path).constData(), &st) == 0)
                type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
        }
        e.link = type == DT_LNK;
        e.folder = type == DT_DIR;
        out << e;
    }
    ::closedir(dir);
#endif
    return out;
}

// Removes a folder and what is in it; a link inside is removed, never
// followed.
void removeTree(const QString &folder)
{
    for (const FolderEntry &e : entries(folder)) {
        if (e.link) {
            if (SysFile::remove(e.path).failed())
                QDir().rmdir(e.path); // a junction
        } else if (e.folder) {
            removeTree(e.path);
        } else {
            (void)SysFile::remove(e.path);
        }
    }
    QDir().rmdir(folder);
}

// Removes the program's temporaries below a run folder whose process is gone.
void removeStaleBelow(const QString &folder)
{
    for (const FolderEntry &e : entries(folder)) {
        if (e.link)
            continue;
        if (ownerGone(temporaryOwner(e.name))) {
            e.folder ? removeTree(e.path) : void(SysFile::remove(e.path));
        } else if (e.folder) {
            removeStaleBelow(e.path);
        }
    }
}
} // namespace

BackupStore::BackupStore(const QString &gameDir, const QString &careersFolder, const QString &root,
                         const QDateTime &clock)
    : m_gameDir(QDir(gameDir).absolutePath()), m_careersFolder(careersFolder)
{
    // Apart for each game folder: its name, and a digest of its whole path.
    const QByteArray digest =
        QCryptographicHash::hash(QDir::cleanPath(m_gameDir).toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    // ASCII letters, digits, "_", "." and "-" kept, every other character
    // (a pair of surrogates is one) an "_": the names the store has always had.
    // By hand: no regular expression on the way to the window.
    QString name;
    for (const char32_t c : QStringView(QFileInfo(m_gameDir).fileName()).toUcs4()) {
        const bool kept = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') ||
                          c == U'_' || c == U'.' || c == U'-';
        name += kept ? QChar(char16_t(c)) : QChar(u'_');
    }
    m_folder = root + u'/' + name + u'-' + QString::fromLatin1(digest);
    const qint64 offset = clock.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch();
    // Made a moment ago: the system's clock.
    m_clockOffset = std::abs(offset) < 2000 ? 0 : offset;
}

// An action left open (a store let go of without finish()): its list stays
// with what it kept, as an entry like any other.
BackupStore::~BackupStore()
{
    if (!m_mark.isEmpty())
        (void)SysFile::remove(m_mark);
}

void BackupStore::setVirtualStore(const VirtualStore &store)
{
    m_virtualStore = store;
    m_mirror = store.mirror(m_gameDir);
}

QString areaName(BackupArea area)
{
    return area == BackupArea::Game ? QStringLiteral("game") : QStringLiteral("careers");
}

std::optional<BackupArea> areaNamed(QStringView name)
{
    if (name == QLatin1String("game"))
        return BackupArea::Game;
    if (name == QLatin1String("careers"))
        return BackupArea::Careers;
    return std::nullopt;
}

QString BackupStore::Run::list() const
{
    return folder + u'/' + (id ? name + QStringLiteral(".txt") : manifestName);
}

std::optional<std::pair<BackupArea, QString>> BackupStore::place(const QString &path) const
{
    if (auto r = below(m_gameDir, path))
        return std::make_pair(BackupArea::Game, *r);
    if (auto r = below(m_mirror, path))
        return std::make_pair(BackupArea::Game, *r);
    if (auto r = below(m_careersFolder, path))
        return std::make_pair(BackupArea::Careers, *r);
    return std::nullopt;
}

QString BackupStore::objectPath(const QByteArray &sha) const
{
    return objectsFolder() + u'/' + QString::fromLatin1(sha.left(2)) + u'/' + QString::fromLatin1(sha);
}

QByteArray BackupStore::listOf(const QList<Entry> &files, const QString &words) const
{
    return listText(m_id, m_time, SysFile::currentProcess(), m_kind, m_takes, words, files);
}

QByteArray BackupStore::listText(qint64 id, qint64 time, qint64 owner, Kind kind, const QStringList &takes,
                                 const QString &words, const QList<Entry> &files)
{
    QByteArray list = headerTag + '\t' + QByteArray::number(time) + "\t1\t" + QByteArray::number(owner) + '\n';
    list += entryTag + '\t' + QByteArray::number(id) + '\t' + kindName(kind) + '\t' + escapedField(takes.join(u',')) + '\n';
    if (!words.isEmpty())
        list += wordsTag + '\t' + escapedField(words) + '\n';
    for (const Entry &e : files)
        list += line(e);
    auto object = [](const Entry &e, const char *side, const QByteArray &sha) {
        return objectTag + '\t' + areaName(e.area).toUtf8() + '\t' + e.relative.toUtf8().toPercentEncoding() + '\t' +
               side + '\t' + sha + '\n';
    };
    for (const Entry &e : files)
        if (!e.beforeObject.isEmpty())
            list += object(e, "before", e.beforeObject);
    for (const Entry &e : files) {
        if (e.after)
            list += afterLine(e);
        if (!e.afterObject.isEmpty())
            list += object(e, "after", e.afterObject);
    }
    return list;
}

// An object: "z" and the whole content as qCompress() keeps it, or "d", its
// depth, the SHA-1 of its base (hex), the lengths of the start and the end it
// shares with the base, and the middle, compressed.
Result<QByteArray> BackupStore::storeObject(const QByteArray &bytes, const QByteArray &base,
                                            const QByteArray *baseBytes, QByteArray sha) const
{
    if (sha.isEmpty())
        sha = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
    const QString path = objectPath(sha);
    // Kept once: a version already there is not written again.
    if (SysFile::probe(path) == SysFile::Kind::Regular && !SysFile::isLink(path))
        return sha;
    QByteArray stored;
    if (!base.isEmpty() && base != sha) {
        const QByteArray head = objectHead(objectPath(base));
        int depth = maxDepth;
        if (head.size() >= 2 && head[0] == 'z')
            depth = 0;
        else if (head.size() >= 2 && head[0] == 'd')
            depth = quint8(head[1]);
        // The base's bytes when the caller has them (the before of this
        // action): no chain of differences read back.
        const auto older = depth >= maxDepth ? Result<QByteArray>(Error{})
                           : baseBytes       ? Result<QByteArray>(*baseBytes)
                                             : readObject(base, 0);
        if (older) {
            const QByteArray &o = *older;
            const qsizetype most = std::min(o.size(), bytes.size());
            const qsizetype start = sharedStart(o.constData(), bytes.constData(), most);
            const qsizetype end = sharedEnd(o.constData() + o.size(), bytes.constData() + bytes.size(), most - start);
            const QByteArray middle = bytes.mid(start, bytes.size() - start - end);
            if (middle.size() < bytes.size() / 2) {
                stored = "d" + QByteArray(1, char(depth + 1)) + base + QByteArray::number(start) + '\n' +
                         QByteArray::number(end) + '\n' + qCompress(middle);
            }
        }
    }
    if (stored.isEmpty())
        stored = "z" + qCompress(bytes);
    const QString folder = QFileInfo(path).path();
    if (auto made = SysFile::makeFolders(folder); made.failed())
        return Error::of(Error::Kind::Write, folder, Error::Cause::BackupFolderNotMade, made.error().code);
    if (auto saved = saveFileAtomically(path, stored); saved.failed())
        return saved.error();
    m_written += stored.size();
    return sha;
}

Result<QByteArray> BackupStore::readObject(const QByteArray &sha, int depth) const
{
    const QString path = objectPath(sha);
    for (const QString &p : {objectsFolder(), QFileInfo(path).path(), path})
        if (SysFile::isLink(p))
            return Error::of(Error::Kind::Read, p, Error::Cause::KeptIsLink);
    if (depth > maxDepth)
        return Error::of(Error::Kind::Read, path, Error::Cause::KeptChainTooLong);
    const auto raw = readWholeFile(path, maxFileSize);
    if (!raw)
        return raw.error();
    const QByteArray &r = *raw;
    QByteArray bytes;
    bool ok = false;
    if (r.startsWith('z')) {
        bytes = qUncompress(r.mid(1));
        ok = true;
    } else if (r.startsWith('d') && r.size() > 42) {
        const QByteArray base = r.mid(2, 40);
        const qsizetype firstBreak = r.indexOf('\n', 42);
        const qsizetype secondBreak = firstBreak < 0 ? -1 : r.indexOf('\n', firstBreak + 1);
        bool okStart = false, okEnd = false;
        const qint64 start = secondBreak < 0 ? 0 : r.mid(42, firstBreak - 42).toLongLong(&okStart);
        const qint64 end = secondBreak < 0 ? 0 : r.mid(firstBreak + 1, secondBreak - firstBreak - 1).toLongLong(&okEnd);
        if (okStart && okEnd && start >= 0 && end >= 0) {
            const auto older = readObject(base, depth + 1);
            if (!older)
                return older.error();
            if (start + end <= older->size()) {
                bytes = older->left(start) + qUncompress(r.mid(secondBreak + 1)) + older->right(end);
                ok = true;
            }
        }
    }
    // Checked once, for what is put together: a base that is damaged makes
    // the whole differ.
    if (!ok || (depth == 0 && QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex() != sha))
        return Error::of(Error::Kind::Read, path, Error::Cause::KeptDamaged);
    return bytes;
}

Result<std::optional<QByteArray>> BackupStore::keptBytes(const Entry &e, Side side) const
{
    const bool before = side == Side::Before;
    if (before ? !e.existed : (e.after && !e.after->exists))
        return std::optional<QByteArray>();
    const QByteArray &object = before ? e.beforeObject : e.afterObject;
    if (!object.isEmpty()) {
        auto bytes = readObject(object, 0);
        if (!bytes)
            return bytes.error();
        return std::optional<QByteArray>(std::move(bytes).value());
    }
    if (!before || e.copy.isEmpty()) {
        Error none = Error::of(Error::Kind::Read, e.run, Error::Cause::AfterNotKept);
        none.other = e.label();
        return none;
    }
    // A copy of an older run: only below the run's own folder, never through a link.
    const QString runFolder = e.copy.left(e.copy.size() - e.inRun().size() - 1);
    QString path = runFolder;
    if (SysFile::isLink(path))
        return Error::of(Error::Kind::Read, path, Error::Cause::KeptIsLink);
    for (const QString &segment : e.inRun().split(u'/')) {
        path += u'/' + segment;
        if (SysFile::isLink(path))
            return Error::of(Error::Kind::Read, path, Error::Cause::KeptIsLink);
    }
    auto bytes = readWholeFile(e.copy, maxFileSize);
    if (!bytes)
        return bytes.error().as(Error::Kind::Read);
    if (bytes->size() != e.size) {
        Error shorter = Error::of(Error::Kind::Read, e.copy, Error::Cause::KeptIncomplete);
        shorter.needed = e.size;
        shorter.had = bytes->size();
        return shorter;
    }
    return std::optional<QByteArray>(std::move(bytes).value());
}

BackupStore::Entry::Stamp BackupStore::stampOf(const std::optional<QByteArray> &bytes)
{
    Entry::Stamp s;
    if (!bytes)
        return s;
    s.exists = true;
    s.size = bytes->size();
    s.sha1 = QCryptographicHash::hash(*bytes, QCryptographicHash::Sha1);
    return s;
}

std::optional<BackupStore::Entry::Stamp> BackupStore::stampOf(const QString &path)
{
    const auto bytes = readFileIfThere(path, maxFileSize);
    if (!bytes)
        return std::nullopt;
    return stampOf(*bytes);
}

// What each file holds now, as its after: its stamp and its object (a
// delta against its before). A file that cannot be read is recorded as not
// known, so that no false record stands.
void BackupStore::recordAfter(QList<Entry> &files) const
{
    m_lastAfters.clear();
    for (Entry &e : files) {
        e.after.reset();
        e.afterObject.clear();
        if (e.original.isEmpty())
            continue;
        const auto now = readFileIfThere(e.original, maxFileSize);
        if (!now)
            continue;
        if (!*now) {
            e.after = stampOf(*now);
            continue;
        }
        const auto &bytes = *now;
        const auto known = m_befores.constFind(e.original);
        const auto sha = storeObject(*bytes, e.beforeObject, known != m_befores.constEnd() ? &*known : nullptr);
        if (!sha)
            continue;
        // The stamp's SHA-1 is the object's name: the bytes are hashed once.
        e.after = Entry::Stamp{true, bytes->size(), QByteArray::fromHex(*sha)};
        e.afterObject = *sha;
        m_lastAfters.insert(e.original, Known{*bytes, *sha});
    }
}

void BackupStore::reset()
{
    m_id = 0;
    m_written = 0;
    m_mark.clear();
    m_kind = Kind::Change;
    m_takes.clear();
    m_words.clear();
    m_entries.clear();
    m_befores.clear();
    m_kept.clear();
    m_protected.clear();
}

qint64 BackupStore::recoverAbandoned(const QString &entries, qsizetype *lists) const
{
    qint64 largest = 0;
    *lists = 0;
    for (const FolderEntry &f : ::entries(entries)) {
        qint64 owner = 0;
        const qint64 id = listNumber(f.name, &owner);
        largest = std::max(largest, id);
        if (id && !owner && !f.link && !f.folder)
            ++*lists;
        if (f.link || f.folder || !id || !owner || !ownerGone(owner))
            continue;
        ListState state = ListState::Read;
        const QString list = entries + u'/' + QString::number(id) + QStringLiteral(".txt");
        auto r = readEntry(id, nullptr, &state);
        const bool finished =
            r && std::any_of(r->files.begin(), r->files.end(), [](const Entry &e) { return e.after.has_value(); });
        if (r && !finished && !r->damaged()) {
            // The change never happened when every file still holds its
            // before; else the journal finished it: what is there now is its after.
            const bool untouched = std::all_of(r->files.begin(), r->files.end(), [](const Entry &e) {
                const auto now = stampOf(e.original);
                return !e.original.isEmpty() && now && now->exists == e.existed &&
                       (!e.existed || (now->size == e.size && now->sha1.toHex() == e.beforeObject));
            });
            if (untouched) {
                if (SysFile::remove(list).ok())
                    --*lists;
            } else {
                recordAfter(r->files);
                (void)saveFileAtomically(list, listText(id, r->time.toMSecsSinceEpoch(), r->owner, r->kind, r->takes,
                                                        r->words, r->files));
            }
        } else if (!r && state == ListState::Missing) {
            // Its mark made, not its list: nothing was kept.
        }
        (void)SysFile::remove(f.path);
    }
    return largest;
}

Result<void> BackupStore::prepareEntry()
{
    if (m_id)
        return {};
    const QString folder = entriesFolder();
    if (auto made = SysFile::makeFolders(folder); made.failed())
        return Error::of(Error::Kind::Write, SysFile::probe(m_folder) == SysFile::Kind::Folder ? folder : m_folder,
                         Error::Cause::BackupFolderNotMade, made.error().code);
    if (SysFile::isLink(folder) || SysFile::isLink(m_folder))
        return Error::of(Error::Kind::Write, folder, Error::Cause::BackupFolderIsLink);
    // Under the game lock: no other writer numbers an entry meanwhile. An
    // abandoned entry that goes keeps its number from being given again.
    m_id = recoverAbandoned(folder, &m_listsAtOpen) + 1;
    m_time = QDateTime::currentMSecsSinceEpoch() + m_clockOffset;
    // The mark first, then the list: a list whose mark is there and whose
    // process is gone is an action that did not finish.
    m_mark = folder + u'/' + QString::number(m_id) + QStringLiteral(".open-") +
             QString::number(SysFile::currentProcess());
    // The list follows with the first file kept.
    if (auto written = SysFile::writeNew(m_mark, QByteArray(), QString()); written.failed()) {
        const Error e = Error::of(Error::Kind::Write, m_mark, Error::Cause::BackupNotWritten, written.error().code);
        m_id = 0;
        m_mark.clear();
        return e;
    }
    return {};
}

void BackupStore::finish(bool succeeded, const QString &words)
{
    if (!m_id) {
        reset();
        return;
    }
    const QString list = entriesFolder() + u'/' + QString::number(m_id) + QStringLiteral(".txt");
    bool kept = true;
    if (!succeeded) {
        const bool untouched = std::all_of(m_entries.begin(), m_entries.end(), [](const Entry &e) {
            const auto now = stampOf(e.original);
            return now && now->exists == e.existed && (!e.existed || (now->size == e.size && now->sha1.toHex() == e.beforeObject));
        });
        kept = !untouched;
    }
    if (kept) {
        QList<Entry> files = m_entries;
        recordAfter(files);
        const QByteArray text = listOf(files, words);
        // The change is made either way: a list that cannot be written only
        // leaves the entry without its record of after, never a false one.
        (void)saveFileAtomically(list, text);
        m_written += text.size();
        m_lastEntry = m_id;
    } else {
        (void)SysFile::remove(list);
    }
    (void)SysFile::remove(m_mark);
    if (succeeded)
        prune();
    reset();
}

namespace {
// The size of what a folder holds, links not followed.
qint64 sizeOf(const QString &folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}
} // namespace

void BackupStore::prune()
{
    // Counted from the listings first: the lists are read only when
    // something is to go. The entries folder as this entry was opened, under
    // the game lock, and this entry's own list: no second listing of a folder
    // of a thousand lists on every click.
    qsizetype listed = m_listsAtOpen + 1;
    for (const FolderEntry &f : entries(m_folder))
        if (f.folder && !f.link && parseRunName(f.name, false))
            ++listed;
    // The size is looked at every tenth entry, or after one that added much:
    // a walk of every object on every click would cost more than the click.
    // The size this store walked lately, and what it wrote since, stands for
    // a walk while it is far below the limit (other programs add a little
    // too: a walk every hundred entries counts them).
    m_writtenSinceWalk += m_written;
    bool tooBig = false;
    if (m_id % 10 == 0 || m_written > m_keepBytes / 100) {
        const bool farBelow = m_walkedSize >= 0 && m_id > m_walkedAt && m_id - m_walkedAt < 100 &&
                              m_walkedSize + m_writtenSinceWalk < m_keepBytes / 2;
        if (!farBelow) {
            m_walkedSize = sizeOf(m_folder);
            m_walkedAt = m_id;
            m_writtenSinceWalk = 0;
            tooBig = m_walkedSize > m_keepBytes;
        }
    }
    if (listed <= m_keepEntries && !tooBig) {
        // The objects of failed or abandoned actions, now and then.
        if (m_id % 50 != 0)
            return;
    }
    // Oldest first, by their order; spared: the entry just written, one
    // being restored, one whose process still writes into it.
    QList<Run> all = runs();
    std::reverse(all.begin(), all.end());
    auto spared = [&](const Run &r) {
        return r.id == m_id || m_protected.contains(r.name) ||
               (r.owner > 0 && r.owner != SysFile::currentProcess() && !r.id && SysFile::processRunning(r.owner));
    };
    auto drop = [&](const Run &r) {
        if (r.id)
            (void)SysFile::remove(entriesFolder() + u'/' + r.name + QStringLiteral(".txt"));
        else
            removeTree(r.folder);
    };
    qsizetype count = all.size();
    QList<Run> kept;
    for (const Run &r : all) {
        if (count > m_keepEntries && !spared(r)) {
            drop(r);
            --count;
        } else {
            kept << r;
        }
    }
    // Objects no kept entry names, nor a kept object as its base, go.
    auto collect = [&]() {
        if (SysFile::probe(objectsFolder()) != SysFile::Kind::Folder || SysFile::isLink(objectsFolder()))
            return;
        QSet<QByteArray> named;
        QList<QByteArray> open;
        for (const Run &r : kept)
            for (const Entry &e : r.files)
                for (const QByteArray &sha : {e.beforeObject, e.afterObject})
                    if (!sha.isEmpty() && !named.contains(sha)) {
                        named.insert(sha);
                        open << sha;
                    }
        while (!open.isEmpty()) {
            const QByteArray sha = open.takeLast();
            const QByteArray head = objectHead(objectPath(sha));
            if (head.startsWith('d') && head.size() >= 42) {
                const QByteArray base = head.mid(2, 40);
                if (!named.contains(base)) {
                    named.insert(base);
                    open << base;
                }
            }
        }
        for (const FolderEntry &sub : entries(objectsFolder())) {
            if (sub.link || !sub.folder)
                continue;
            for (const FolderEntry &o : entries(sub.path)) {
                if (o.link || o.folder || o.name.startsWith(u'.') || named.contains(o.name.toLatin1()))
                    continue;
                (void)SysFile::remove(o.path);
            }
        }
    };
    collect();
    // Then by size, the oldest first, while more than the limit is held.
    while (tooBig && sizeOf(m_folder) > m_keepBytes) {
        const auto oldest = std::find_if(kept.begin(), kept.end(), [&](const Run &r) { return !spared(r); });
        if (oldest == kept.end())
            break;
        drop(*oldest);
        kept.erase(oldest);
        collect();
    }
}

void BackupStore::removeLeftovers() const
{
    if (SysFile::isLink(m_folder) || SysFile::probe(m_folder) != SysFile::Kind::Folder)
        return;
    const QList<FolderEntry> all = entries(m_folder);
    // First the runs whose writer died: only there can a crash have left
    // temporary files, so no start looks into every run.
    for (const FolderEntry &e : all) {
        const auto mark = markOf(e.name);
        if (e.link || e.folder || !mark || !ownerGone(mark->second))
            continue;
        const QString run = m_folder + u'/' + mark->first;
        if (parseRunName(mark->first, false) && !SysFile::isLink(run))
            removeStaleBelow(run);
        (void)SysFile::remove(e.path);
    }
    for (const FolderEntry &e : all) {
        if (e.link || markOf(e.name))
            continue;
        if (ownerGone(temporaryOwner(e.name))) {
            e.folder ? removeTree(e.path) : void(SysFile::remove(e.path));
            continue;
        }
        if (e.folder && (e.name == QLatin1String("entries") || e.name == QLatin1String("objects"))) {
            removeStaleBelow(e.path);
            continue;
        }
        // Only what is named as a run: anything else here is not this
        // program's to judge.
        if (!e.folder || !parseRunName(e.name, false))
            continue;
        ListState state = ListState::Read;
        const auto run = readRun(e.name, nullptr, &state, false);
        // A run whose list names no file kept nothing: its change failed
        // before the first copy. A list that cannot be read whole is kept.
        const bool empty = run && !run->damaged() && run->files.isEmpty() &&
                           (run->owner <= 0 || ownerGone(run->owner));
        if (state == ListState::Missing || empty)
            removeTree(e.path);
    }
}

Result<void> BackupStore::keepCurrent(const QString &path)
{
    if (m_kept.contains(path) || !place(path))
        return {};
    const auto bytes = readFileIfThere(path, maxFileSize);
    if (!bytes)
        return bytes.error();
    return keep(path, *bytes);
}

Result<void> BackupStore::keep(const QString &path, const std::optional<QByteArray> &before)
{
    if (m_kept.contains(path))
        return {};
    const auto where = place(path);
    if (!where)
        return {};
    if (auto prepared = prepareEntry(); prepared.failed())
        return prepared;
    Entry e;
    e.area = where->first;
    e.relative = where->second;
    e.existed = before.has_value();
    e.original = path;
    e.run = QString::number(m_id);
    if (before) {
        e.size = before->size();
        e.modified = QFileInfo(path).lastModified();
        // Mostly what the last click on this file left: its name is known,
        // and its object is there already.
        const auto known = m_lastAfters.constFind(path);
        const auto sha = storeObject(*before, QByteArray(), nullptr,
                                     known != m_lastAfters.constEnd() && known->bytes == *before ? known->sha
                                                                                               : QByteArray());
        if (!sha)
            return sha.error();
        e.beforeObject = *sha;
        m_befores.insert(path, *before);
        e.copy = objectPath(*sha);
    }
    if (auto written = saveFileAtomically(entriesFolder() + u'/' + QString::number(m_id) + QStringLiteral(".txt"),
                                          listOf(m_entries + QList<Entry>{e}, m_words));
        written.failed()) {
        m_befores.remove(path);
        return written;
    }
    m_entries << e;
    m_kept.insert(path);
    return {};
}

QList<BackupStore::Run> BackupStore::runs() const
{
    QList<Run> out;
    const QString folder = entriesFolder();
    if (!SysFile::isLink(m_folder) && !SysFile::isLink(folder)) {
        QSet<qint64> open;
        QList<qint64> ids;
        for (const FolderEntry &f : entries(folder)) {
            qint64 owner = 0;
            const qint64 id = listNumber(f.name, &owner);
            if (!id || f.link || f.folder)
                continue;
            owner ? void(open.insert(id)) : void(ids << id);
        }
        std::sort(ids.begin(), ids.end(), std::greater<>());
        for (const qint64 id : ids) {
            if (open.contains(id))
                continue;
            ListState state = ListState::Read;
            if (auto r = readEntry(id, nullptr, &state); r && (!r->files.isEmpty() || r->damaged()))
                out << *r;
        }
    }
    QList<Run> older;
    const QDir dir(m_folder);
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
        if (parseRunName(name, false))
            if (auto r = run(name); r && (!r->files.isEmpty() || r->damaged()))
                older << *r;
    // By time, not by name: "(10)" is newer than "(9)".
    std::sort(older.begin(), older.end(), [](const Run &a, const Run &b) {
        if (a.time != b.time)
            return a.time > b.time;
        if (a.sequence != b.sequence)
            return a.sequence > b.sequence;
        return a.name > b.name;
    });
    return out + older;
}

Result<BackupStore::Run> BackupStore::run(const QString &name) const
{
    ListState state = ListState::Read;
    Error why;
    const qint64 id = entryNumber(name);
    auto r = id ? readEntry(id, &why, &state) : readRun(name, &why, &state, true);
    if (!r) {
        why.kind = state == ListState::Missing ? Error::Kind::MissingFile : Error::Kind::Read;
        why.file = m_folder + u'/' + name;
        return why;
    }
    return std::move(*r);
}

namespace {
// Why a list or a run is not there or cannot be read: the cause, what it
// names, and what stopped the read.
Error listProblem(Error::Cause cause, const QString &named, const Error *within = nullptr)
{
    Error e = Error::of(Error::Kind::Read, QString(), cause);
    e.other = named;
    if (within)
        e.within = std::make_shared<const Error>(*within);
    return e;
}
} // namespace

std::optional<BackupStore::Run> BackupStore::readEntry(qint64 id, Error *why, ListState *state) const
{
    auto refuse = [&](ListState s, Error reason) -> std::optional<Run> {
        *state = s;
        if (why)
            *why = std::move(reason);
        return std::nullopt;
    };
    Run r;
    r.id = id;
    r.name = QString::number(id);
    r.folder = entriesFolder();
    const QString list = r.list();
    for (const QString &p : {m_folder, r.folder, list})
        if (SysFile::isLink(p))
            return refuse(ListState::Unreadable, listProblem(Error::Cause::ListIsLink, list));
    const auto bytes = readFileIfThere(list, qint64(1) << 26);
    if (!bytes)
        return refuse(ListState::Unreadable, listProblem(Error::Cause::ListUnreadable, list, &bytes.error()));
    if (!*bytes) {
        Error none = Error::of(Error::Kind::MissingFile, QString(), Error::Cause::NoSuchEntry);
        none.entry = id;
        return refuse(ListState::Missing, none);
    }
    parseFiles(r, **bytes, true, true);
    return r;
}

std::optional<BackupStore::Run> BackupStore::readRun(const QString &name, Error *why, ListState *state,
                                                     bool whole) const
{
    auto refuse = [&](ListState s, Error reason) -> std::optional<Run> {
        *state = s;
        if (why)
            *why = std::move(reason);
        return std::nullopt;
    };
    const Error absent = listProblem(Error::Cause::NoSuchRun, name);
    const auto named = parseRunName(name, whole);
    if (!named)
        return refuse(ListState::Missing, absent);
    Run r;
    r.name = name;
    r.folder = m_folder + u'/' + name;
    r.time = named->first;
    r.sequence = named->second;
    // Copies are read only below the run's own folder, never through a link.
    if (SysFile::isLink(r.folder))
        return refuse(ListState::Unreadable, listProblem(Error::Cause::RunFolderIsLink, r.folder));
    if (SysFile::probe(r.folder) != SysFile::Kind::Folder)
        return refuse(ListState::Missing, absent);
    const QString manifest = r.list();
    if (SysFile::isLink(manifest))
        return refuse(ListState::Unreadable, listProblem(Error::Cause::ListIsLink, manifest));
    const auto bytes = readFileIfThere(manifest, qint64(1) << 26);
    if (!bytes)
        return refuse(ListState::Unreadable, listProblem(Error::Cause::ListUnreadable, manifest, &bytes.error()));
    if (!*bytes)
        return refuse(ListState::Missing, listProblem(Error::Cause::ListMissing, manifest));
    parseFiles(r, **bytes, whole, false);
    if (r.damaged())
        *state = ListState::Malformed;
    return r;
}

void BackupStore::parseFiles(Run &r, const QByteArray &bytes, bool whole, bool numbered) const
{
    auto malformed = [&](qsizetype lineNumber) {
        if (!r.damaged())
            r.damagedLine = lineNumber;
    };
    // A list cut short: its last, unfinished line is not read.
    QList<QByteArray> lines = bytes.split('\n');
    if (!bytes.endsWith('\n'))
        malformed(lines.size());
    lines.removeLast();
    const QString careersBase = QDir::cleanPath(QDir::fromNativeSeparators(m_careersFolder));
    const bool careersHere =
        whole && !m_careersFolder.isEmpty() && SysFile::probe(careersBase) == SysFile::Kind::Folder;
    QList<QByteArray> written; // each file's path as the list writes it
    auto fileAt = [&](const QByteArray &areaField, const QByteArray &pathField) -> Entry * {
        const auto area = areaNamed(QString::fromUtf8(areaField));
        for (qsizetype k = 0; k < r.files.size(); ++k)
            if (r.files[k].area == area && written[k] == pathField)
                return &r.files[k];
        return nullptr;
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].split('\t');
        bool ok = true;
        if (f.size() == 4 && f[0] == headerTag && i == 0) {
            const qint64 ms = f[1].toLongLong(&ok);
            bool okSequence = false, okOwner = false;
            const qint64 sequence = f[2].toLongLong(&okSequence);
            const qint64 owner = f[3].toLongLong(&okOwner);
            if (!ok || !okSequence || !okOwner) {
                malformed(i + 1);
                continue;
            }
            r.sequence = sequence;
            r.owner = owner;
            if (whole)
                r.time = QDateTime::fromMSecsSinceEpoch(ms);
            continue;
        }
        if (numbered && f.size() == 4 && f[0] == entryTag) {
            const QByteArray &kind = f[2];
            if (f[1].toLongLong() != r.id || (kind != "change" && kind != "undo" && kind != "redo")) {
                malformed(i + 1);
                continue;
            }
            r.kind = kind == "undo" ? Kind::Undo : kind == "redo" ? Kind::Redo : Kind::Change;
            const QString takes = unescapedField(f[3]).value_or(QString::fromUtf8(f[3]));
            r.takes = takes.isEmpty() ? QStringList() : takes.split(u',');
            continue;
        }
        if (numbered && f.size() == 2 && f[0] == wordsTag) {
            r.words = unescapedField(f[1]).value_or(QString::fromUtf8(f[1]));
            continue;
        }
        if (numbered && f.size() == 5 && f[0] == objectTag) {
            Entry *e = fileAt(f[1], f[2]);
            const bool before = f[3] == "before";
            if (!e || (!before && f[3] != "after") || f[4].size() != 40 ||
                QByteArray::fromHex(f[4]).toHex() != f[4].toLower()) {
                malformed(i + 1);
                continue;
            }
            (before ? e->beforeObject : e->afterObject) = f[4].toLower();
            if (before)
                e->copy = objectPath(e->beforeObject);
            continue;
        }
        if (f.size() == 6 && f[0] == afterTag) {
            Entry::Stamp a;
            a.size = f[4].toLongLong(&ok);
            a.sha1 = QByteArray::fromHex(f[5]);
            if (!ok || a.size < 0 || (f[3] != "1" && f[3] != "0") || (f[3] == "1" && a.sha1.size() != 20)) {
                malformed(i + 1);
                continue;
            }
            a.exists = f[3] == "1";
            // Only for a file the list names before it; the area and the
            // path as written, so that an untrusted path matches too.
            if (Entry *e = fileAt(f[1], f[2]))
                e->after = a;
            continue;
        }
        if (f.size() != 5) {
            malformed(i + 1);
            continue;
        }
        Entry e;
        const auto area = areaNamed(QString::fromUtf8(f[0]));
        const qint64 ms = f[3].toLongLong(&ok);
        bool okSize = false;
        e.size = f[4].toLongLong(&okSize);
        if (!area || (f[2] != "1" && f[2] != "0") || !ok || !okSize || e.size < 0) {
            malformed(i + 1);
            continue;
        }
        e.area = *area;
        e.existed = f[2] == "1";
        if (ms && whole)
            e.modified = QDateTime::fromMSecsSinceEpoch(ms);
        e.run = r.name;
        e.relative = QString::fromUtf8(QByteArray::fromPercentEncoding(f[1]));
        written << f[1];
        // Checked as decoded: "%5C" is a backslash, "%2E%2E" is "..". A list
        // is a file on disk like any other.
        const Result<GamePath> relative = GamePath::checked(e.relative);
        if (!relative) {
            // Named as written, which shows no control character.
            e.relative = QString::fromLatin1(f[1]);
            e.reach = Entry::Reach::UntrustedPath;
            e.pathFault = relative.error().cause;
            r.files << e;
            continue;
        }
        if (e.area == BackupArea::Careers && !careersHere) {
            e.reach = Entry::Reach::NoCareersFolder;
        } else {
            const QString &base = e.area == BackupArea::Game ? m_gameDir : careersBase;
            e.original = GamePaths::inFolder(QDir::cleanPath(QDir::fromNativeSeparators(base)), *relative);
            // Put back where the game reads it, as every other action writes it.
            if (whole && e.area == BackupArea::Game && !m_mirror.isEmpty())
                if (const QString copy = m_virtualStore.copyOf(m_gameDir, e.relative); !copy.isEmpty())
                    e.original = copy;
        }
        if (e.existed && !numbered)
            e.copy = r.folder + u'/' + e.inRun();
        r.files << e;
    }
    // A file whose before the list does not say where it is kept cannot be
    // put back: the list is damaged there.
    if (numbered)
        for (Entry &e : r.files)
            if (e.existed && e.beforeObject.isEmpty() && e.reachable()) {
                e.reach = Entry::Reach::NoBackupListed;
                malformed(lines.size());
            }
}

QByteArray escapedField(const QString &text)
{
    QByteArray out;
    const QByteArray bytes = text.toUtf8();
    out.reserve(bytes.size());
    for (const char c : bytes) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

std::optional<QString> unescapedField(QByteArrayView bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == bytes.size())
            return std::nullopt;
        switch (bytes[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: return std::nullopt;
        }
    }
    return QString::fromUtf8(out);
}
