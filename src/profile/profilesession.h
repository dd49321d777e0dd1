#pragma once

#include "codepage.h"
#include "storage/fileio.h"
#include "storage/virtualstore.h"
#include "profiledocument.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>


// The profile files touched by one user action. The first read of a file
// parses it; later reads see earlier writes; commit() replaces each changed
// file once, atomically. Nothing outlives the action: reset() drops it all, so
// the next action reads the disk again.
class ProfileSession {
public:
    // `folders`: where the journal of a change and (on Windows) the locks are
    // kept. A game file (a path relative to `baseDir`) with a copy in
    // `virtualStore` is that copy, read and written in the original's place.
    ProfileSession(QString baseDir, CodePage codePage, StorageFolders folders, VirtualStore virtualStore = {});
    ProfileSession(const ProfileSession &) = delete;
    ProfileSession &operator=(const ProfileSession &) = delete;
    ProfileSession(ProfileSession &&) noexcept = default;
    ProfileSession &operator=(ProfileSession &&) noexcept = default;

    // The value, or the empty text for a missing file, section or key.
    QString get(const QString &section, const QString &key, const QString &file);
    // Whether get() would give a non-empty text (nothing decoded).
    bool has(const QString &section, const QString &key, const QString &file);
    // Stores a value in memory; the file changes at commit().
    Result<void> set(const QString &section, const QString &key, const QString &value, const QString &file);

    // ProfileDocument::setInNumberedSections() on the file's document.
    Result<void> setInNumberedSections(const QString &file, const QString &prefix, int count, const QString &present,
                                       const QString &orElse, const QString &key, const QString &value);

    // Fails for a file that exists but cannot be read as a profile file (a
    // folder, a device, no permission, too large); a missing one is readable.
    Result<void> readable(const QString &file);
    // Whether the value can be stored in the file; nothing changes.
    Result<void> check(const QString &value, const QString &file);

    // What the file holds on disk as this action knows it (read under the
    // lock, or as a commit of this action wrote it); nothing for a missing
    // file.
    Result<std::optional<QByteArray>> content(const QString &file);
    // The file as found on disk (names matched without regard to case): for
    // a game file, its copy in the VirtualStore when there is one.
    QString resolve(const QString &file);
    // Drops what the session holds of a file that is about to be replaced whole.
    void forget(const QString &file);

    // Each changed file and what it holds on disk now (nothing: not there).
    std::vector<std::pair<QString, std::optional<QByteArray>>> changedFiles() const;
    const CodePage &codePage() const { return m_codePage; }
    const StorageFolders &folders() const { return m_folders; }
    // Writes every changed file, and `whole` (files replaced whole, which
    // the session does not hold), as one change: on a failure every file
    // keeps its old content.
    Result<void> commit(std::vector<FileReplacement> whole = {});
    void reset();

private:
    struct Entry {
        QString path;
        std::optional<ProfileDocument> doc;
        std::optional<Error> unreadable; // why the file cannot be edited
        FileLock lock;      // held from the read to the end of the action
        bool dirty = false;
        bool existed = false; // the document holds the file's bytes as read
        // What an earlier commit of this action wrote: the file's content now.
        std::optional<QByteArray> written;
        std::optional<QByteArray> onDisk() const
        {
            return written ? written : existed ? std::optional<QByteArray>(doc->source()) : std::nullopt;
        }
    };
    Entry &load(const QString &file);
    // The map's key for a resolved path.
    static QString fileKey(const QString &path);
    // The document of bytes just read: a copy of one parsed before from the
    // same bytes, or parsed now.
    ProfileDocument parsed(const QByteArray &bytes);

    QString m_baseDir;
    CodePage m_codePage;
    StorageFolders m_folders;
    VirtualStore m_virtualStore;
    std::map<QString, Entry> m_files;  // keyed by fileKey(resolved path)
    QHash<QString, QString> m_resolved; // path as the caller wrote it -> resolved path
    QString m_lastFile;                 // the file of the last call, and its entry
    Entry *m_last = nullptr;
    // Documents as parsed from what files held, kept from action to action
    // (the window reads a file to show it, then a press changes it): a file
    // is parsed again only when its bytes differ from every document kept.
    // Its bytes are still read under the lock at every action and compared
    // whole, so a kept document never stands for a file that has changed;
    // the action edits a copy. The most recent last.
    std::vector<ProfileDocument> m_parsed;
};
