#pragma once

#include "folders.h"
#include "result.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// Every write of a game or save file goes through here: a temporary file in
// the same folder, written whole and flushed, then renamed over the target
// and the folder flushed, so the old content stays whole until the new one is
// complete. A missing folder is not created. A change that the disk did not
// confirm (a flush failed after the rename) is an error of kind Unconfirmed,
// about the folder: not "nothing changed".
Result<void> saveFile(const QString &path, const QByteArray &bytes);
// The same, for a caller that has no use for the difference: a change the
// disk did not confirm is a failure to write `path`, which its reason tells.
Result<void> saveFileAtomically(const QString &path, const QByteArray &bytes);

// One file of a change: its new content, and what it held before when the
// caller has that already (otherwise it is read here, if it is needed).
struct FileReplacement {
    QString path;
    QByteArray bytes;
    std::optional<QByteArray> before;
    bool remove = false; // the file is removed rather than written
};

// Replaces several files as one change, also across a crash (see Journal,
// kept in `folders`): every temporary file is written whole before the first
// rename, and should a later rename fail, the files already replaced get
// their old bytes back (or are removed, when they were new), under a journal
// of that undo.
Result<void> replaceFilesAtomically(const std::vector<FileReplacement> &files, const StorageFolders &folders);

// An advisory lock on a file, held until this is destroyed.
class FileLock {
public:
    FileLock() = default;
    explicit FileLock(int fd) : m_fd(fd) {}
    FileLock(FileLock &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileLock &operator=(FileLock &&other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    ~FileLock();

private:
    int m_fd = -1;
};

// Reads a regular file as readWholeFile() does, holding an exclusive advisory
// lock on it (on Windows, on a lock file of its own in the locks folder): a
// save between this read and the replace made under the lock cannot be lost
// to another process doing the same. The file read is the one
// at `path` once the lock is held (another writer's rename may have put a new
// file there while this one waited). A lock that another holds past the
// bound of LockWait fails with the file named, rather than wait for ever.
// The lock files live in `folders`. Every error names `path`.
Result<QByteArray> readAndLock(const QString &path, qint64 maxSize, FileLock *lock, const StorageFolders &folders);

// The whole content of a regular file of at most `maxSize` bytes; an error
// of kind Read naming `path`.
Result<QByteArray> readWholeFile(const QString &path, qint64 maxSize);
// The same, nothing when no file is there: the read's own look tells it, so
// a caller does not look first.
Result<std::optional<QByteArray>> readFileIfThere(const QString &path, qint64 maxSize);

// The first `startBytes` of a regular file (all of it when it is shorter),
// with its size and its last byte: enough to tell what a long file is from
// its start without reading it whole. An error of kind Read naming `path`.
struct FileStart {
    QByteArray bytes;
    qint64 size = 0;
    char last = 0; // none in an empty file
    bool whole() const { return bytes.size() == size; }
};
Result<FileStart> readFileStart(const QString &path, qint64 startBytes);

// Bytes offset .. offset + lastByte of a file; fails when it holds fewer.
Result<QByteArray> readFileBlock(const QString &path, qint64 offset, qint64 lastByte);
