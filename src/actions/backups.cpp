#include "backups.h"

#include "actions/gameedit.h"
#include "storage/gamepaths.h"
#include "storage/journal.h"
#include "storage/sysfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <utility>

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
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        FolderEntry e{info.fileName(), info.filePath()};
        e.link = info.isSymLink();
#ifdef _WIN32
        e.link = e.link || SysFile::isLink(e.path);
#endif
        e.folder = !e.link && info.isDir();
        out << e;
    }
    return out;
}

// Removes a folder and what is in it; a link inside is removed, never
// followed.
void removeTree(const QString &folder)
{
    for (const FolderEntry &e : entries(folder)) {
        int code = 0;
        if (e.link) {
            if (!SysFile::remove(e.path, &code))
                QDir().rmdir(e.path); // a junction
        } else if (e.folder) {
            removeTree(e.path);
        } else {
            SysFile::remove(e.path, &code);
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
            int code = 0;
            e.folder ? removeTree(e.path) : void(SysFile::remove(e.path, &code));
        } else if (e.folder) {
            removeStaleBelow(e.path);
        }
    }
}
} // namespace

BackupStore::BackupStore(const QString &gameDir, const QString &careersFolder, const QString &root,
                         const QDateTime &start)
    : m_gameDir(QDir(gameDir).absolutePath()), m_careersFolder(careersFolder), m_start(start)
{
    // Apart for each game folder: its name, and a digest of its whole path.
    const QByteArray digest =
        QCryptographicHash::hash(QDir::cleanPath(m_gameDir).toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    QString name = QFileInfo(m_gameDir).fileName();
    name.replace(QRegularExpression(QStringLiteral("[^\\w.-]")), QStringLiteral("_"));
    m_folder = root + u'/' + name + u'-' + QString::fromLatin1(digest);
}

BackupStore::~BackupStore() { dropMark(); }

void BackupStore::dropMark()
{
    int code = 0;
    if (!m_mark.isEmpty())
        SysFile::remove(m_mark, &code);
    m_mark.clear();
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

void BackupStore::startNewRun(const QDateTime &start)
{
    dropMark();
    m_start = start;
    m_runFolder.clear();
    m_sequence = 1;
    m_pruned = false;
    m_entries.clear();
    m_kept.clear();
    m_changing.clear();
    m_protected.clear();
}

Result<void> BackupStore::writeList(const QString &folder, const QList<Entry> &entries) const
{
    QByteArray list = headerTag + '\t' + QByteArray::number(m_start.toMSecsSinceEpoch()) + '\t' +
                      QByteArray::number(m_sequence) + '\t' + QByteArray::number(SysFile::currentProcess()) + '\n';
    for (const Entry &e : entries)
        list += line(e);
    for (const Entry &e : entries)
        if (e.after)
            list += afterLine(e);
    const QString path = folder + u'/' + manifestName;
    return saveFileAtomically(path, list);
}

Result<void> BackupStore::prepareRun()
{
    if (!m_runFolder.isEmpty())
        return {};
    auto cannotMake = [](const QString &folder, int code) {
        return Error{Error::Kind::Write, folder, QStringLiteral("无法建立备份文件夹：") + SysFile::reason(code), code};
    };
    int code = 0;
    if (!SysFile::makeFolders(m_folder, &code))
        return cannotMake(m_folder, code);
    // The run is made under a temporary name with its list, then renamed: a
    // run folder under its own name always has a complete list, so one
    // without is a leftover, and a temporary one names its process.
    const QString base = m_start.toString(timeFormat);
    const QString temporary = Journal::temporaryFor(m_folder + u'/' + base);
    if (!SysFile::makeFolders(temporary, &code))
        return cannotMake(temporary, code);
    // Two runs in one second do not share a folder.
    for (qint64 n = 1; n < 100000; ++n) {
        const QString folder = m_folder + u'/' + base + (n > 1 ? QStringLiteral(" (%1)").arg(n) : QString());
        if (SysFile::probe(folder) != SysFile::Kind::Missing || SysFile::isLink(folder))
            continue;
        m_sequence = n;
        if (auto written = writeList(temporary, {}); written.failed()) {
            removeTree(temporary);
            return written;
        }
        if (SysFile::renameFolder(temporary, folder, &code)) {
            m_runFolder = folder;
            // Without its mark a crash's leftovers in this run stay until the
            // run is pruned; that is no reason to refuse the backup.
            m_mark = Journal::temporaryFor(m_folder + u'/' + base +
                                           (n > 1 ? QStringLiteral(" (%1)").arg(n) : QString()) +
                                           QStringLiteral(".open"));
            if (!SysFile::writeNew(m_mark, QByteArray(), QString(), &code))
                m_mark.clear();
            return {};
        }
        if (SysFile::probe(folder) == SysFile::Kind::Missing) {
            removeTree(temporary);
            return cannotMake(folder, code);
        }
        // Taken meanwhile by another process: the next name.
    }
    removeTree(temporary);
    return cannotMake(m_folder + u'/' + base, code);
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
    if (SysFile::probe(path) == SysFile::Kind::Missing)
        return stampOf(std::optional<QByteArray>());
    const auto bytes = readWholeFile(path, qint64(1) << 31);
    if (!bytes)
        return std::nullopt;
    return stampOf(std::optional<QByteArray>(*bytes));
}

void BackupStore::changeSucceeded()
{
    if (m_runFolder.isEmpty())
        return;
    // Each change of the run records again what it wrote: the last write
    // is what the game finds. A file that cannot be read now is recorded as
    // not known, so that no earlier record of it stands.
    const QSet<QString> changed = std::exchange(m_changing, {});
    QList<Entry> stamped = m_entries;
    for (Entry &e : stamped)
        if (changed.contains(e.original))
            e.after = stampOf(e.original);
    // The change is made either way: a list that cannot be written only
    // leaves the run without its record, never with a false one (when even
    // that cannot be written, the list on disk has the records of earlier
    // changes, and a file of this change may be told as changed since).
    if (writeList(m_runFolder, stamped).failed()) {
        for (Entry &e : m_entries)
            if (changed.contains(e.original))
                e.after.reset();
        (void)writeList(m_runFolder, m_entries);
    } else {
        m_entries = stamped;
    }
    if (m_pruned)
        return;
    m_pruned = true;
    prune();
}

void BackupStore::prune()
{
    // Newest first: this run, a run being restored and a run whose process
    // still writes into it stay, and count among those kept.
    qsizetype kept = 0;
    for (const Run &run : runs()) {
        const bool spared = run.folder == m_runFolder || m_protected.contains(run.name) ||
                            (run.owner > 0 && run.owner != SysFile::currentProcess() && SysFile::processRunning(run.owner));
        if (++kept > keepRuns && !spared)
            removeTree(run.folder);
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
        int code = 0;
        SysFile::remove(e.path, &code);
    }
    for (const FolderEntry &e : all) {
        if (e.link || markOf(e.name))
            continue;
        if (ownerGone(temporaryOwner(e.name))) {
            int code = 0;
            e.folder ? removeTree(e.path) : void(SysFile::remove(e.path, &code));
            continue;
        }
        // Only what is named as a run: anything else here is not this
        // program's to judge.
        if (!e.folder || !parseRunName(e.name, false))
            continue;
        ListState state = ListState::Read;
        const auto run = readRun(e.name, nullptr, &state, false);
        // A run whose list names no file kept nothing: its change failed
        // before the first copy.
        const bool empty = run && run->files.isEmpty() && (run->owner <= 0 || ownerGone(run->owner));
        if (state == ListState::Missing || state == ListState::Malformed || empty)
            removeTree(e.path);
    }
}

Result<void> BackupStore::keepCurrent(const QString &path)
{
    if (m_kept.contains(path) || !place(path))
        return {};
    if (SysFile::probe(path) == SysFile::Kind::Missing)
        return keep(path, std::nullopt);
    const auto bytes = readWholeFile(path, qint64(1) << 31);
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
    if (auto prepared = prepareRun(); prepared.failed())
        return prepared;
    Entry e;
    e.area = where->first;
    e.relative = where->second;
    e.existed = before.has_value();
    e.original = path;
    e.run = QFileInfo(m_runFolder).fileName();
    if (before) {
        e.size = before->size();
        e.modified = QFileInfo(path).lastModified();
        e.copy = m_runFolder + u'/' + e.inRun();
        int code = 0;
        const QString folder = QFileInfo(e.copy).path();
        if (!SysFile::makeFolders(folder, &code))
            return Error{Error::Kind::Write, folder, QStringLiteral("无法建立备份文件夹：") + SysFile::reason(code), code};
        if (auto saved = saveFileAtomically(e.copy, *before); saved.failed())
            return saved;
    }
    if (auto written = writeList(m_runFolder, m_entries + QList<Entry>{e}); written.failed())
        return written;
    m_entries << e;
    m_kept.insert(path);
    m_changing.insert(path);
    return {};
}

QList<BackupStore::Run> BackupStore::runs() const
{
    QList<Run> out;
    const QDir dir(m_folder);
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
        if (auto r = run(name); r && !r->files.isEmpty())
            out << *r;
    // By time, not by name: "(10)" is newer than "(9)".
    std::sort(out.begin(), out.end(), [](const Run &a, const Run &b) {
        if (a.time != b.time)
            return a.time > b.time;
        if (a.sequence != b.sequence)
            return a.sequence > b.sequence;
        return a.name > b.name;
    });
    return out;
}

Result<BackupStore::Run> BackupStore::run(const QString &name) const
{
    ListState state = ListState::Read;
    QString why;
    auto r = readRun(name, &why, &state, true);
    if (!r)
        return Error{state == ListState::Missing ? Error::Kind::MissingFile : Error::Kind::Read,
                     m_folder + u'/' + name, why};
    return std::move(*r);
}

std::optional<BackupStore::Run> BackupStore::readRun(const QString &name, QString *why, ListState *state,
                                                     bool whole) const
{
    auto refuse = [&](ListState s, const QString &reason) -> std::optional<Run> {
        *state = s;
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const QString absent = QStringLiteral("没有这次备份：%1").arg(name);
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
        return refuse(ListState::Unreadable, QStringLiteral("备份文件夹 %1 是一个链接，不予读取")
                                                 .arg(QDir::toNativeSeparators(r.folder)));
    if (SysFile::probe(r.folder) != SysFile::Kind::Folder)
        return refuse(ListState::Missing, absent);
    const QString manifest = r.folder + u'/' + manifestName;
    const QString shownList = QDir::toNativeSeparators(manifest);
    if (SysFile::isLink(manifest))
        return refuse(ListState::Unreadable, QStringLiteral("备份清单 %1 是一个链接，不予读取").arg(shownList));
    if (SysFile::probe(manifest) == SysFile::Kind::Missing)
        return refuse(ListState::Missing, QStringLiteral("这次备份不完整，没有备份清单 %1").arg(shownList));
    const auto bytes = readWholeFile(manifest, qint64(1) << 26);
    if (!bytes)
        return refuse(ListState::Unreadable,
                      QStringLiteral("无法读取备份清单 %1：%2").arg(shownList, bytes.error().reason));
    auto malformed = [&](qsizetype lineNumber) {
        return refuse(ListState::Malformed,
                      QStringLiteral("备份清单 %1 的第 %2 行无法识别").arg(shownList).arg(lineNumber));
    };
    if (bytes->isEmpty() || !bytes->endsWith('\n'))
        return malformed(bytes->count('\n') + 1);
    const QList<QByteArray> lines = bytes->chopped(1).split('\n');
    const QString careersBase = QDir::cleanPath(QDir::fromNativeSeparators(m_careersFolder));
    const bool careersHere =
        whole && !m_careersFolder.isEmpty() && SysFile::probe(careersBase) == SysFile::Kind::Folder;
    QList<QByteArray> written; // each file's path as the list writes it
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].split('\t');
        bool ok = true;
        if (f.size() == 4 && f[0] == headerTag && i == 0) {
            const qint64 ms = f[1].toLongLong(&ok);
            bool okSequence = false, okOwner = false;
            r.sequence = f[2].toLongLong(&okSequence);
            r.owner = f[3].toLongLong(&okOwner);
            if (!ok || !okSequence || !okOwner)
                return malformed(i + 1);
            if (whole)
                r.time = QDateTime::fromMSecsSinceEpoch(ms);
            continue;
        }
        if (f.size() == 6 && f[0] == afterTag) {
            const auto area = areaNamed(QString::fromUtf8(f[1]));
            Entry::Stamp a;
            a.size = f[4].toLongLong(&ok);
            a.sha1 = QByteArray::fromHex(f[5]);
            if (!ok || a.size < 0 || (f[3] != "1" && f[3] != "0") || (f[3] == "1" && a.sha1.size() != 20))
                return malformed(i + 1);
            a.exists = f[3] == "1";
            // Only for a file the list names before it; the area and the
            // path as written, so that an untrusted path matches too.
            for (qsizetype k = 0; k < r.files.size(); ++k)
                if (r.files[k].area == area && written[k] == f[2])
                    r.files[k].after = a;
            continue;
        }
        if (f.size() != 5)
            return malformed(i + 1);
        Entry e;
        const auto area = areaNamed(QString::fromUtf8(f[0]));
        const qint64 ms = f[3].toLongLong(&ok);
        bool okSize = false;
        e.size = f[4].toLongLong(&okSize);
        if (!area || (f[2] != "1" && f[2] != "0") || !ok || !okSize || e.size < 0)
            return malformed(i + 1);
        e.area = *area;
        e.existed = f[2] == "1";
        if (ms && whole)
            e.modified = QDateTime::fromMSecsSinceEpoch(ms);
        e.run = name;
        e.relative = QString::fromUtf8(QByteArray::fromPercentEncoding(f[1]));
        written << f[1];
        // Checked as decoded: "%5C" is a backslash, "%2E%2E" is "..". A list
        // is a file on disk like any other.
        QString refused;
        const std::optional<GamePath> relative = GamePath::checked(e.relative, &refused);
        if (!relative) {
            // Named as written, which shows no control character.
            e.relative = QString::fromLatin1(f[1]);
            e.unreachable = QStringLiteral("清单里的路径不可信（%1）").arg(refused);
            r.files << e;
            continue;
        }
        if (e.area == BackupArea::Careers && !careersHere) {
            e.unreachable = QStringLiteral("这台电脑上没有存档文件夹，无法放回");
        } else {
            const QString &base = e.area == BackupArea::Game ? m_gameDir : careersBase;
            e.original = GamePaths::inFolder(QDir::cleanPath(QDir::fromNativeSeparators(base)), *relative);
            // Put back where the game reads it, as every other action writes it.
            if (whole && e.area == BackupArea::Game && !m_mirror.isEmpty())
                if (const QString copy = m_virtualStore.copyOf(m_gameDir, e.relative); !copy.isEmpty())
                    e.original = copy;
        }
        if (e.existed)
            e.copy = r.folder + u'/' + e.inRun();
        r.files << e;
    }
    return r;
}

namespace Backups {
namespace {
// The first link on the way from the run's folder to a copy, the run's
// folder included.
std::optional<QString> linkOnTheWay(const BackupStore::Entry &e)
{
    const QString runFolder = e.copy.left(e.copy.size() - e.inRun().size() - 1);
    QString path = runFolder;
    if (SysFile::isLink(path))
        return path;
    for (const QString &segment : e.inRun().split(u'/')) {
        path += u'/' + segment;
        if (SysFile::isLink(path))
            return path;
    }
    return std::nullopt;
}
} // namespace

bool restore(GameEdit &edit, BackupStore &store, const QList<BackupStore::Entry> &files)
{
    QStringList cannot;
    for (const BackupStore::Entry &e : files)
        if (!e.unreachable.isEmpty())
            cannot << QStringLiteral("%1：%2").arg(e.label(), e.unreachable);
    if (!cannot.isEmpty()) {
        edit.fail(Error{Error::Kind::Other, files.value(0).run,
                        QStringLiteral("无法恢复，没有做任何修改。这些文件不能放回：") +
                            cannot.join(QStringLiteral("；"))});
        return false;
    }
    std::vector<std::pair<QString, std::optional<QByteArray>>> changes;
    for (const BackupStore::Entry &e : files) {
        if (!e.existed) {
            changes.emplace_back(e.original, std::nullopt);
            continue;
        }
        if (const auto link = linkOnTheWay(e)) {
            edit.fail(Error{Error::Kind::Read, *link, QStringLiteral("这是一个链接，备份不经链接读取，没有做任何修改")});
            return false;
        }
        const auto bytes = readWholeFile(e.copy, qint64(1) << 31);
        if (!bytes) {
            edit.fail(bytes.error().as(Error::Kind::Read));
            return false;
        }
        if (bytes->size() != e.size) {
            edit.fail(Error{Error::Kind::Read, e.copy,
                            QStringLiteral("备份文件不完整：应有 %1 字节，只有 %2 字节").arg(e.size).arg(bytes->size())});
            return false;
        }
        // A folder that is gone is not made up, as for any other write.
        changes.emplace_back(e.original, *bytes);
    }
    store.startNewRun();
    // The run being put back outlives the pruning after this restore,
    // however old it is.
    for (const BackupStore::Entry &e : files)
        store.protect(e.run);
    return edit.replaceFiles(changes);
}
} // namespace Backups
