#include "profilesession.h"

#include "storage/gamepaths.h"
#include "storage/sysfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

ProfileSession::ProfileSession(QString baseDir, CodePage codePage, StorageFolders folders, VirtualStore virtualStore)
    : m_baseDir(std::move(baseDir)), m_codePage(std::move(codePage)), m_folders(std::move(folders)),
      m_virtualStore(std::move(virtualStore))
{
}

namespace {
Error inFile(Error error, const QString &path)
{
    error.file = path;
    return error;
}

// The game's profile files are tens of kilobytes; anything this large is not
// one, and line offsets are kept in 32 bits.
constexpr qint64 maxProfileSize = 64 * 1024 * 1024;
} // namespace

QString ProfileSession::fileKey(const QString &path)
{
#ifdef _WIN32
    // One file under names that differ in case: one entry, one lock.
    return path.toLower();
#else
    return path;
#endif
}

ProfileSession::Entry &ProfileSession::load(const QString &file)
{
    // One action touches few files, many times: the folder lookups are made once.
    if (m_last && file == m_lastFile)
        return *m_last;
    const QString path = resolve(file);
    auto it = m_files.find(fileKey(path));
    if (it != m_files.end()) {
        m_lastFile = file;
        m_last = &it->second;
        return it->second;
    }
    Entry entry;
    entry.path = path;
    // Only a file that is not there is missing: one that cannot be looked at
    // (a folder on the way that may not be searched) is an error, not empty.
    const auto kind = SysFile::look(path);
    if (!kind) {
        entry.unreadable = Error::of(Error::Kind::Read, path, Error::Cause::CannotRead, kind.error().code);
    } else if (*kind == SysFile::Kind::Missing) {
        entry.doc.emplace(m_codePage);
    } else {
        // Only a regular file is read: a folder, a device or a pipe is refused
        // at once rather than read without end or replaced by a file.
        if (const auto bytes = readAndLock(path, maxProfileSize, &entry.lock, m_folders)) {
            entry.existed = true;
            entry.doc.emplace(parsed(*bytes));
        } else {
            entry.unreadable = bytes.error();
        }
    }
    m_lastFile = file;
    m_last = &m_files.insert_or_assign(fileKey(path), std::move(entry)).first->second;
    return *m_last;
}

ProfileDocument ProfileSession::parsed(const QByteArray &bytes)
{
    // A few: the files one page of the window shows and changes.
    constexpr size_t kept = 4;
    for (auto it = m_parsed.begin(); it != m_parsed.end(); ++it) {
        if (it->source() == bytes) {
            std::rotate(it, it + 1, m_parsed.end());
            return m_parsed.back();
        }
    }
    if (m_parsed.size() == kept)
        m_parsed.erase(m_parsed.begin());
    m_parsed.push_back(ProfileDocument::parse(bytes, m_codePage));
    return m_parsed.back();
}

QString ProfileSession::get(const QString &section, const QString &key, const QString &file)
{
    Entry &e = load(file);
    if (!e.doc)
        return QString();
    return e.doc->value(section, key).value_or(QString());
}

bool ProfileSession::has(const QString &section, const QString &key, const QString &file)
{
    const Entry &e = load(file);
    return e.doc && e.doc->hasValue(section, key);
}

Result<void> ProfileSession::set(const QString &section, const QString &key, const QString &value,
                                 const QString &file)
{
    Entry &e = load(file);
    if (e.unreadable)
        return *e.unreadable;
    bool changed = false;
    if (auto stored = e.doc->setValue(section, key, value, &changed); stored.failed())
        return inFile(stored.error(), e.path);
    e.dirty = e.dirty || changed;
    return {};
}

Result<void> ProfileSession::setInNumberedSections(const QString &file, const QString &prefix, int count,
                                                   const QString &present, const QString &orElse, const QString &key,
                                                   const QString &value)
{
    Entry &e = load(file);
    if (e.unreadable)
        return *e.unreadable;
    bool changed = false;
    const auto stored = e.doc->setInNumberedSections(prefix, count, present, orElse, key, value, &changed);
    e.dirty = e.dirty || changed;
    if (stored.failed())
        return inFile(stored.error(), e.path);
    return {};
}

Result<void> ProfileSession::readable(const QString &file)
{
    Entry &e = load(file);
    if (e.unreadable && !e.doc)
        return *e.unreadable;
    return {};
}

Result<void> ProfileSession::check(const QString &value, const QString &file)
{
    Entry &e = load(file);
    if (e.unreadable)
        return *e.unreadable;
    if (auto checked = e.doc->checkValue(value); checked.failed())
        return inFile(checked.error(), e.path);
    return {};
}

Result<std::optional<QByteArray>> ProfileSession::content(const QString &file)
{
    const Entry &e = load(file);
    if (!e.doc)
        return *e.unreadable;
    return e.onDisk();
}

QString ProfileSession::resolve(const QString &file)
{
    auto known = m_resolved.constFind(file);
    if (known == m_resolved.constEnd()) {
        // Looked up again by every action: a copy that appears or goes while
        // the editor runs is seen at the next one. Without a copy the
        // original is the game's file, also one that is not there yet.
        QString path = m_virtualStore.isEmpty() ? QString() : m_virtualStore.copyOf(m_baseDir, file);
        if (path.isEmpty())
            path = GamePaths::resolve(m_baseDir, file);
        known = m_resolved.insert(file, path);
    }
    return *known;
}

void ProfileSession::forget(const QString &file)
{
    m_files.erase(fileKey(resolve(file)));
    m_last = nullptr;
    m_lastFile.clear();
}

std::vector<std::pair<QString, std::optional<QByteArray>>> ProfileSession::changedFiles() const
{
    std::vector<std::pair<QString, std::optional<QByteArray>>> out;
    for (const auto &[path, e] : m_files)
        if (e.dirty)
            out.emplace_back(e.path, e.onDisk());
    return out;
}

Result<void> ProfileSession::commit(std::vector<FileReplacement> whole)
{
    std::vector<FileReplacement> changed;
    std::vector<Entry *> entries;
    for (auto &[path, e] : m_files) {
        if (!e.dirty)
            continue;
        changed.push_back({e.path, e.doc->serialize(), e.onDisk()});
        entries.push_back(&e);
    }
    for (FileReplacement &w : whole)
        changed.push_back(std::move(w));
    if (changed.empty())
        return {};
    if (auto replaced = replaceFilesAtomically(changed, m_folders); replaced.failed())
        return replaced.error().as(Error::Kind::Modify);
    // What was just written is now the file: a later commit of this action
    // that fails goes back to it, never to the bytes before this one.
    for (size_t i = 0; i < entries.size(); ++i) {
        Entry &e = *entries[i];
        e.written = std::move(changed[i].bytes);
        e.dirty = false;
    }
    return {};
}

void ProfileSession::reset()
{
    m_last = nullptr;
    m_files.clear();
    m_resolved.clear();
}
