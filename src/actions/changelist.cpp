/*
 * Compares the copy a run kept of each file with what is on disk now and turns the differences
 * into a list of changes. forRun gathers the two versions of each file and hands them to between,
 * which goes key by key through compareProfiles for profile files and otherwise reports sizes
 * only. Keys are matched through keyId, so spelling that differs only in ASCII case is the same
 * key. A file that cannot be read gets its own error and does not stop the others.
 */
#include "changelist.h"

#include "actions/told.h"
#include "profile/profiledocument.h"
#include "replace/packlayout.h"
#include "storage/fileio.h"
#include "storage/gamepaths.h"
#include "storage/sysfile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <utility>
#include <vector>

namespace ChangeList {

namespace {
// 2 GiB, the limit passed when reading a current file. The cast comes before the shift because 1
// << 31 does not fit a 32-bit int.
constexpr qint64 maxFileSize = qint64(1) << 31;

// Names as lookups compare them: ASCII letters without regard to case.
QString folded(QString out)
{
    // `out` is the function's own copy, so the caller's string keeps its case. 'K' (75) becomes
    // 'k' (107); a letter such as 'Ä' stays as it is.
    for (QChar &c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return out;
}

// The pack whose block for this game file holds these bytes, if any.
QString packHolding(const QString &gameDir, const QString &relative, const QByteArray &bytes)
{
    // The first matching block wins, in layout order. Path and size are compared first, so the
    // disk is read only for blocks that could match; one that cannot be read counts as no match.
    for (const Pack &pack : PackLayout::packs()) {
        for (const PackBlock &block : pack.blocks) {
            const QString target = QDir::cleanPath(QString::fromLatin1(block.target));
            if (target.compare(relative, Qt::CaseInsensitive) != 0 || block.size() != bytes.size())
                continue;
            const auto held = readFileBlock(GamePaths::resolve(gameDir, QString::fromLatin1(pack.path)), block.offset,
                                            block.lastByte);
            if (held && *held == bytes)
                return QFileInfo(QString::fromLatin1(pack.path)).fileName();
        }
    }
    return QString();
}

// Why the file could not be compared: `read` of the file `file` failed.
Error unreadable(Error::Cause cause, const QString &file, const Error &read)
{
    Error e = Error::of(Error::Kind::Read, file, cause);
    e.other = file;
    e.within = std::make_shared<const Error>(read);
    return e;
}
} // namespace

bool isProfile(const QString &relative)
{
    // Only the part after the last dot counts: "a.CFG" is a profile, "a.cfg.bak" is not.
    const QString suffix = QFileInfo(relative).suffix();
    return suffix.compare(QLatin1String("cfg"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("caa"), Qt::CaseInsensitive) == 0;
}

QString keyId(const QString &section, const QString &key)
{
    // One string built and folded in place: a key's id costs one allocation.
    QString out;
    out.reserve(section.size() + 1 + key.size());
    out += section;
    // The separator keeps section "a" with key "bc" apart from section "ab" with key "c".
    out += u'\n';
    out += key;
    // Moved, not copied: a shared string would be duplicated at the first letter folded.
    return folded(std::move(out));
}

QList<Change> compareProfiles(const QByteArray &before, const QByteArray &now, const CodePage &codePage)
{
    using Entries = std::vector<ProfileDocument::Entry>;
    const Entries old = ProfileDocument::parse(before, codePage).entries();
    const Entries current = ProfileDocument::parse(now, codePage).entries();
    QHash<QString, qsizetype> oldAt;
    oldAt.reserve(qsizetype(old.size()));
    auto id = [](const ProfileDocument::Entry &e) { return keyId(e.section, e.key); };
    for (qsizetype i = 0; i < qsizetype(old.size()); ++i)
        oldAt.insert(id(old[size_t(i)]), i);
    // For example, a=1, b=2 before and B=3, c=4 now give Changed B (2 to 3), Added c, then Removed
    // a.
    QList<Change> changes;
    std::vector<bool> matched(old.size());
    for (const ProfileDocument::Entry &e : current) {
        const auto at = oldAt.constFind(id(e));
        if (at == oldAt.constEnd()) {
            changes.append({Change::Kind::Added, e.section, e.key, QString(), e.value});
            continue;
        }
        matched[size_t(*at)] = true;
        const ProfileDocument::Entry &o = old[size_t(*at)];
        // Values are compared exactly, case included; only names are folded.
        if (o.value != e.value)
            changes.append({Change::Kind::Changed, e.section, e.key, o.value, e.value});
    }
    for (qsizetype i = 0; i < qsizetype(old.size()); ++i)
        if (!matched[size_t(i)])
            changes.append({Change::Kind::Removed, old[size_t(i)].section, old[size_t(i)].key, old[size_t(i)].value,
                            QString()});
    return changes;
}

QList<FileChanges> forRun(const BackupStore &store, const BackupStore::Run &run, const QString &gameDir,
                          const CodePage &codePage)
{
    // A file that a later run kept again was changed after this one.
    QSet<QString> keptLater;
    // Relies on runs() listing the newest first: those met before this run are the later ones.
    for (const BackupStore::Run &later : store.runs()) {
        if (later.name == run.name)
            break;
        for (const BackupStore::Entry &e : later.files)
            keptLater.insert(e.label());
    }
    QList<FileChanges> out;
    for (const BackupStore::Entry &e : run.files) {
        FileChanges file;
        file.entry = e;
        // Without a record of what the run left (a change that failed, an
        // older version's list), only a later run is known to have changed it.
        file.changedSince = !e.after && keptLater.contains(e.label());
        std::optional<QByteArray> before, now;
        // A file that did not exist leaves `before` empty, which between reports as a new file.
        if (e.existed) {
            auto read = store.keptBytes(e, BackupStore::Side::Before);
            if (!read) {
                file.error = unreadable(Error::Cause::KeptUnreadable, read.error().file, read.error());
                out << file;
                continue;
            }
            before = *std::move(read);
        }
        if (e.original.isEmpty()) {
            file.error = Error::of(Error::Kind::Other, e.label(), Error::Cause::NoFolderKnown);
            out << file;
            continue;
        }
        // Only a missing file leaves `now` empty. Anything else that fails to read becomes an
        // error, so it is not mistaken for a deletion.
        if (SysFile::probe(e.original) != SysFile::Kind::Missing) {
            auto read = readWholeFile(e.original, maxFileSize);
            if (!read) {
                file.error = unreadable(Error::Cause::CurrentUnreadable, e.original, read.error());
                out << file;
                continue;
            }
            now = std::move(read).value();
        }
        // What the run left against what is there now: the game's writes too.
        if (e.after && *e.after != BackupStore::stampOf(now))
            file.changedSince = true;
        file.changes = between(e, before, now, codePage);
        // Profile files are left out, as their keys already tell the difference. Packs are
        // searched only for files of the game folder.
        if (before && now && !isProfile(e.relative)) {
            file.nowAsBefore = *before == *now;
            if (e.area == BackupArea::Game)
                file.nowFromPack = packHolding(gameDir, e.relative, *now);
        }
        out << file;
    }
    return out;
}

QList<Change> between(const BackupStore::Entry &e, const std::optional<QByteArray> &before,
                      const std::optional<QByteArray> &now, const CodePage &codePage)
{
    // Stays empty when both versions are absent or equal. An empty file still counts as present:
    // one newly made is NewFile with size "0". Replaced goes by the bytes, so both sizes may be
    // the same.
    QList<Change> changes;
    if (!before && now)
        changes.append({Change::Kind::NewFile, {}, {}, QString(), QString::number(now->size())});
    else if (before && !now)
        changes.append({Change::Kind::DeletedFile, {}, {}, QString::number(before->size()), QString()});
    else if (before && now && isProfile(e.relative))
        changes = compareProfiles(*before, *now, codePage);
    else if (before && now && *before != *now)
        changes.append({Change::Kind::Replaced, {}, {}, QString::number(before->size()), QString::number(now->size())});
    return changes;
}

} // namespace ChangeList
