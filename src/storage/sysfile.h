#pragma once

#include "result.h"

#include <QByteArray>
#include <QString>


// The few calls into the operating system that saves and reads depend on,
// with an error code (errno, or GetLastError() on Windows) for every failure.
namespace SysFile {

// The system's own text for an error code, in its language (often
// English); empty when it has none. The player's words for a code are made
// at the edge, not here.
QString systemText(int code);

enum class Kind { Missing, Regular, Folder, Other, Unknown };
// What is at `path`, following links. Missing only when the file or a folder
// on the way does not exist; anything else that stops the look (a folder that
// may not be searched) is Unknown, with its code in `*code`.
Kind probe(const QString &path, int *code = nullptr);

// Opens a file for reading, shared with other readers and writers; a file
// descriptor for QFile::open(int), or -1 with `*code` set.
int openRead(const QString &path, int *code);

// Reads up to `n` bytes at `offset` of a file opened by openRead() from
// `path`; the count read (0 at its end), or -1 with `*code` set.
qint64 readAt(int fd, const QString &path, qint64 offset, char *into, qint64 n, int *code);

// Writes `bytes` as a new file at `path` (which must not exist), flushed to
// the disk; it takes the mode and, where it may, the owner of `like` if that
// exists. False with `*code` set; a partial file is removed.
bool writeNew(const QString &path, const QByteArray &bytes, const QString &like, int *code);
// Renames `from` over `to`, which is replaced whole or not at all.
bool replace(const QString &from, const QString &to, int *code);
// Makes a folder's entries (a rename, a removal) last through a power cut.
bool syncFolder(const QString &folder, int *code);
bool remove(const QString &path, int *code);
// Makes a folder and the folders on its way; true when it is there.
bool makeFolders(const QString &path, int *code);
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
// before its first byte and flushed; its handle, or noHandle with `*code` set
// (a partial file is removed).
Handle createLocked(const QString &path, const QByteArray &bytes, int *code);
// Opens an existing file and takes its lock without waiting; noHandle with
// `*busy` set when another holds it, else with `*code` set.
Handle openLocked(const QString &path, bool *busy, int *code);
// The whole content behind a handle, when it holds at most `maxSize` bytes;
// an error with the system's code otherwise.
Result<QByteArray> readHandle(Handle handle, qint64 maxSize);
// Whether `path` still names the file behind the handle.
bool sameFile(Handle handle, const QString &path);
void close(Handle handle);

qint64 currentProcess();
// Whether a process of that number is running (the owner of a temporary file
// or a journal).
bool processRunning(qint64 pid);

// Renames a folder to a name that is not taken; false with `*code` set.
bool renameFolder(const QString &from, const QString &to, int *code);

} // namespace SysFile
