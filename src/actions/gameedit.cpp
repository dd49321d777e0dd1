#include "gameedit.h"

#include "storage/folders.h"
#include "storage/gamepaths.h"
#include "storage/journal.h"
#include "storage/sysfile.h"
#include "replace/blockcopy.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

GameEdit::GameEdit(ProfileSession session) : m_session(std::move(session)) {}

void GameEdit::lockFolders(const QStringList &folders, const QString &doing, const QString &locksFolder)
{
    m_lockFolders = folders;
    m_lockDoing = doing;
    m_locksFolder = locksFolder;
}

Result<void> GameEdit::hold()
{
    if (m_failure)
        return *m_failure;
    if (m_lock.held() || m_lockFolders.isEmpty())
        return {};
    const QString locks = m_locksFolder.isEmpty() ? m_session.folders().locks() : m_locksFolder;
    auto lock = GameLock::take(locks, m_lockFolders, m_lockDoing, onWait);
    if (!lock)
        return fail(lock.error());
    m_lock = std::move(*lock);
    // A writer that ended with its journal on disk left a change that will
    // be finished. It is finished now, before this action reads anything:
    // left for the next start, it would be carried out over this action's
    // own change. Journals that are not to be trusted are left for the start,
    // which tells the player.
    std::vector<Journal::Problem> unfinished;
    Journal::recover(m_session.folders(), m_lockFolders, nullptr, &unfinished);
    if (!unfinished.empty()) {
        m_lock.release();
        return fail(Error{Error::Kind::Other, m_lockFolders.value(0), problemTexts(unfinished).join(u' ')});
    }
    return {};
}

Result<void> GameEdit::check(const QString &value, const QString &file)
{
    if (auto held = hold(); held.failed())
        return held;
    return m_session.check(value, file);
}

Result<std::optional<QByteArray>> GameEdit::content(const QString &file)
{
    if (auto held = hold(); held.failed()) {
        return held.error().saying(failureMessage(held.error(), QStringLiteral(" ")));
    }
    return m_session.content(file);
}

Result<void> GameEdit::readable(const QString &file)
{
    if (auto held = hold(); held.failed())
        return held;
    // A file that is there but cannot be read is not taken as empty: a later
    // write would act on a value the file does not hold.
    if (auto read = m_session.readable(file); read.failed())
        return fail(read.error().as(Error::Kind::Read));
    return {};
}

QString GameEdit::get(const QString &section, const QString &key, const QString &file)
{
    return readable(file).ok() ? m_session.get(section, key, file) : QString();
}

bool GameEdit::has(const QString &section, const QString &key, const QString &file)
{
    return readable(file).ok() && m_session.has(section, key, file);
}

Result<void> GameEdit::writable()
{
    if (auto held = hold(); held.failed())
        return held;
    if (m_readOnly)
        return fail(m_readOnly->as(Error::Kind::ReadOnly));
    return {};
}

Result<void> GameEdit::set(const QString &section, const QString &key, const QString &value, const QString &file)
{
    // Filling a control writes what the file already holds (a period's
    // reserve count, the fatigue marker at load): that may go on where
    // nothing may be written, since it writes nothing.
    const bool same = m_readOnly && !m_failure && readable(file).ok() && m_session.get(section, key, file) == value;
    if (same) {
        if (onWrite)
            onWrite(section, key, value);
        return {};
    }
    if (auto open = writable(); open.failed())
        return open;
    // A value the file holds already changes nothing that the game could
    // write over: no need to ask.
    if (m_guard && !m_guardPassed) {
        const QString path = m_session.resolve(file);
        if (guarded(path) && m_session.get(section, key, file) != value) {
            if (auto allowed = guardAllows(path); allowed.failed())
                return allowed;
        }
    }
    if (auto stored = m_session.set(section, key, value, file); stored.failed())
        return fail(stored.error().as(Error::Kind::Modify));
    if (onWrite)
        onWrite(section, key, value);
    return {};
}

Result<void> GameEdit::setInNumberedSections(const QString &file, const QString &prefix, int count,
                                             const QString &present, const QString &orElse, const QString &key,
                                             const QString &value)
{
    if (auto read = readable(file); read.failed())
        return read;
    // Where each value stored has more to it than the store (a file that may
    // not change, a guard still to ask, someone told of every value), the
    // values go one by one through set().
    if (!m_readOnly && !onWrite && !guarded(m_session.resolve(file))) {
        if (auto open = writable(); open.failed())
            return open;
        if (auto stored = m_session.setInNumberedSections(file, prefix, count, present, orElse, key, value);
            stored.failed())
            return fail(stored.error().as(Error::Kind::Modify));
        return {};
    }
    for (int i = 0; i < count; ++i) {
        const QString section = prefix + QString::number(i);
        if (!has(section, present, file)) {
            if (!has(section, orElse, file))
                break;
            continue;
        }
        if (auto stored = set(section, key, value, file); stored.failed())
            return stored;
    }
    return status();
}

bool GameEdit::guarded(const QString &path) const
{
    if (!m_guard || m_guardPassed || m_guardFolder.isEmpty())
        return false;
#ifdef _WIN32
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    QString folder = QDir::cleanPath(m_guardFolder);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return QDir::cleanPath(path).startsWith(folder, cs);
}

Result<void> GameEdit::guardAllows(const QString &path)
{
    if (!guarded(path))
        return {};
    m_guardPassed = m_guard();
    if (!m_guardPassed) {
        // Said no to: nothing of the action is written, and nothing more is
        // told.
        m_session.reset();
        m_failure = Error{Error::Kind::Declined, path, QString()};
        return *m_failure;
    }
    return {};
}

Error GameEdit::fail(Error failure)
{
    if (m_failure)
        return *m_failure;
    // Whatever this action changed and did not save yet is dropped whole.
    m_session.reset();
    m_failure = std::move(failure);
    if (onFailure)
        onFailure(*m_failure);
    return *m_failure;
}

Result<void> GameEdit::keepBeforeChange(const QString &path, const std::optional<QByteArray> *before)
{
    if (!m_backups)
        return {};
    m_backups->willChange(path);
    if (m_backups->kept(path))
        return {};
    m_backups->setWords(m_words);
    const auto kept = before ? m_backups->keep(path, *before) : m_backups->keepCurrent(path);
    if (kept.ok())
        return {};
    const Error &error = kept.error();
    Error notKept = Error::of(Error::Kind::Backup, path, Error::Cause::NotKept, error.code);
    notKept.other = error.file;
    notKept.within = std::make_shared<const Error>(error);
    return fail(std::move(notKept));
}

Result<void> GameEdit::save()
{
    if (m_failure)
        return *m_failure;
    if (m_backups) {
        for (const auto &[path, before] : m_session.changedFiles())
            if (auto kept = keepBeforeChange(path, &before); kept.failed())
                return kept;
    }
    if (auto committed = m_session.commit(); committed.failed())
        return fail(committed.error().as(Error::Kind::Modify));
    return {};
}

Result<void> GameEdit::end()
{
    Result<void> saved = save();
    m_session.reset();
    // The action's entry is closed under the game's lock, while no other
    // writer is putting an entry back or changing the files: what it left
    // recorded, and only a change that went through may cost the oldest.
    if (m_backups)
        m_backups->finish(saved.ok(), m_words);
    m_lock.release();
    m_failure.reset();
    m_words.clear();
    m_guardPassed = false;
    return saved;
}

bool GameEdit::fileExists(const QString &file)
{
    // The session's path is already the one on disk: no second lookup.
    return hold().ok() && GamePaths::isPlainFile(m_session.resolve(file));
}

QString GameEdit::fileName(const QString &file) { return QFileInfo(m_session.resolve(file)).fileName(); }

Result<QByteArray> GameEdit::readFile(const QString &file, qint64 maxSize)
{
    if (auto held = hold(); held.failed())
        return held.error();
    auto bytes = readWholeFile(m_session.resolve(file), maxSize);
    if (!bytes)
        return fail(bytes.error().as(Error::Kind::Read));
    return bytes;
}

Result<FileStart> GameEdit::readFileStart(const QString &file, qint64 startBytes)
{
    if (auto held = hold(); held.failed())
        return held.error();
    auto start = ::readFileStart(m_session.resolve(file), startBytes);
    if (!start)
        return fail(start.error().as(Error::Kind::Read));
    return start;
}

Result<void> GameEdit::copyFile(const QString &source, const QString &target)
{
    const auto bytes = readFile(source);
    if (!bytes)
        return bytes.error();
    return replaceFiles({{target, *bytes}});
}

Result<void> GameEdit::replaceFromPack(const QString &pack, const std::vector<PackBlock> &blocks)
{
    if (auto held = hold(); held.failed())
        return held;
    const QString packPath = m_session.resolve(pack);
    std::vector<std::pair<QString, std::optional<QByteArray>>> files;
    for (const PackBlock &block : blocks) {
        auto bytes = readBlock(block, packPath);
        if (!bytes)
            return fail(bytes.error().as(Error::Kind::Read));
        // A missing folder means this is not the game's folder as it should
        // be; it is not made up here.
        const QString target = QString::fromLatin1(block.target);
        const QString folder = QFileInfo(m_session.resolve(target)).path();
        if (!QFileInfo(folder).isDir()) {
            Error incomplete = Error::of(Error::Kind::MissingFolder, folder, Error::Cause::GameFolderIncomplete);
            incomplete.other = QFileInfo(target).fileName();
            return fail(std::move(incomplete));
        }
        files.emplace_back(target, std::move(*bytes));
    }
    return replace(files, true);
}

Result<void> GameEdit::replaceFiles(const std::vector<std::pair<QString, std::optional<QByteArray>>> &files)
{
    return replace(files, false);
}

Result<void> GameEdit::replace(const std::vector<std::pair<QString, std::optional<QByteArray>>> &files, bool fromPack)
{
    // Writable holds the locks first.
    if (auto open = writable(); open.failed())
        return open;
    std::vector<FileReplacement> resolved;
    QStringList paths;
    for (const auto &[file, bytes] : files) {
        const QString path = m_session.resolve(file);
        if (auto allowed = guardAllows(path); allowed.failed())
            return allowed;
        resolved.push_back({path, bytes.value_or(QByteArray()), std::nullopt, !bytes});
        paths << path;
    }
    // The session lets go of its own lock on these files first: a second lock
    // on one of them, below, would wait for this very action.
    for (const auto &[file, bytes] : files)
        m_session.forget(file);
    // The action's other changes go in the same change: a copy kept beside a
    // file must not stay behind alone when the file's own change fails.
    if (m_backups) {
        for (const auto &[path, before] : m_session.changedFiles())
            if (auto kept = keepBeforeChange(path, &before); kept.failed())
                return kept;
    }
    // Each file replaced is locked as a profile file's save locks it, and
    // read under that lock for its backup and for the undo: a program that
    // changes one of them by itself (the ini command) comes before this
    // change or after it, never in between. Locked in one order, as the
    // game's folders are.
    std::vector<size_t> order(resolved.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return resolved[a].path < resolved[b].path; });
    std::vector<FileLock> locks;
    QHash<QString, std::optional<QByteArray>> read; // each file read under its lock, once
    for (const size_t i : order) {
        FileReplacement &r = resolved[i];
        if (!read.contains(r.path) && SysFile::probe(r.path) == SysFile::Kind::Regular) {
            // A link is replaced, not what it leads to: that file is not
            // locked (this action may hold it already), only read.
            FileLock lock;
            auto bytes = SysFile::isLink(r.path) ? readWholeFile(r.path, qint64(1) << 31)
                                                 : readAndLock(r.path, qint64(1) << 31, &lock, m_session.folders());
            if (!bytes)
                return fail(bytes.error().as(Error::Kind::Write));
            read.insert(r.path, std::move(bytes).value());
            locks.push_back(std::move(lock));
        }
        r.before = read.value(r.path);
    }
    for (const FileReplacement &r : resolved)
        if (auto kept = keepBeforeChange(r.path, read.contains(r.path) ? &r.before : nullptr); kept.failed())
            return kept;
    if (auto replaced = m_session.commit(std::move(resolved)); replaced.failed())
        return fail(replaced.error().as(Error::Kind::Write));
    locks.clear();
    if (onReplaced)
        onReplaced(paths, fromPack);
    return {};
}
