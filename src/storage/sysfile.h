#pragma once

#include "result.h"

#include <QByteArray>
#include <QString>


// The few calls into the operating system that saves and reads depend on.
// A call that fails says so as an Error naming the file, of kind Read or
// Write, cause System, with the system's code (errno, or GetLastError() on
// Windows) or the test hook's: only the caller knows what the step was for,
// and makes its own error of it.
namespace SysFile {

// The system's own text for an error code, in its language (often
// English); empty when it has none. The player's words for a code are made
// at the edge, not here.
QString systemText(int code);

enum class Kind { Missing, Regular, Folder, Other, Unknown };
// What is at `path`, following links. Missing only when the file or a folder
// on the way does not exist; anything else that stops the look (a folder that
// may not be searched) is an error, never Unknown.
Result<Kind> look(const QString &path);
// The same for a caller that only goes one way or the other: Unknown when
// the look failed.
Kind probe(const QString &path);

// Opens a file for reading, shared with other readers and writers; a file
// descriptor for QFile::open(int).
Result<int> openRead(const QString &path);

// Reads up to `n` bytes at `offset` of a file opened by openRead() from
// `path`; the count read, 0 at its end.
Result<qint64> readAt(int fd, const QString &path, qint64 offset, char *into, qint64 n);

// Writes `bytes` as a new file at `path` (which must not exist), flushed to
// the disk; it takes the mode and, where it may, the owner of `like` if that
// exists. A partial file is removed.
Result<void> writeNew(const QString &path, const QByteArray &bytes, const QString &like);
// Renames `from` over `to`, which is replaced whole or not at all. The error
// names `to`.
Result<void> replace(const QString &from, const QString &to);
// Makes a folder's entries (a rename, a removal) last through a power cut.
Result<void> syncFolder(const QString &folder);
// Done also when there was nothing to remove.
Result<void> remove(const QString &path);
// Makes a folder and the folders on its way; done when it is there.
Result<void> makeFolders(const QString &path);
// Whether the last component of `path` is a symbolic link (or, on Windows,
// any reparse point), which is never followed where a hostile file may sit.
bool isLink(const QString &path);
// Whether a file carries the player's read-only mark: no write permission at
// all, or the read-only attribute on Windows.
bool readOnlyMark(const QString &path);

// A file this process holds open with an exclusive lock: whoever can take
// the lock knows the holder has ended. The lock goes with the last handle.
using Handle = qintptr;
constexpr Handle noHandle = -1;
// Writes `bytes` as a new file at `path` (which must not exist), locked
// before its first byte and flushed (a partial file is removed).
Result<Handle> createLocked(const QString &path, const QByteArray &bytes);
// Opens an existing file and takes its lock without waiting; refused as well
// while another holds it.
Result<Handle> openLocked(const QString &path);
// The whole content behind a handle, when it holds at most `maxSize` bytes.
// Its error names no file: the caller knows it.
Result<QByteArray> readHandle(Handle handle, qint64 maxSize);
// Whether `path` still names the file behind the handle.
bool sameFile(Handle handle, const QString &path);
void close(Handle handle);

qint64 currentProcess();
// Whether a process of that number is running (the owner of a temporary file
// or a journal).
bool processRunning(qint64 pid);

} // namespace SysFile
