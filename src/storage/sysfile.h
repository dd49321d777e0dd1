#pragma once

#include <QByteArray>
#include <QString>

// The few calls into the operating system that saves and reads depend on,
// with an error code (errno, or GetLastError() on Windows) for every failure.
namespace SysFile {

// The reason for an error code in the player's words, the system's own text
// after it.
QString reason(int code);
// The reason a read failed: "no permission" says it is reading that is refused.
QString readReason(int code);

enum class Kind { Missing, Regular, Folder, Other, Unknown };
// What is at `path`, following links. Missing only when the file or a folder
// on the way does not exist; anything else that stops the look (a folder that
// may not be searched) is Unknown, with its code in `*code`.
Kind probe(const QString &path, int *code = nullptr);

// Opens a file for reading, shared with other readers and writers; a file
// descriptor for QFile::open(int), or -1 with `*code` set.
int openRead(const QString &path, int *code);

// Writes `bytes` as a new file at `path` (which must not exist), flushed to
// the disk; it takes the mode and, where it may, the owner of `like` if that
// exists. False with `*code` set; a partial file is removed.
bool writeNew(const QString &path, const QByteArray &bytes, const QString &like, int *code);
// Renames `from` over `to`, which is replaced whole or not at all.
bool replace(const QString &from, const QString &to, int *code);
// Makes a folder's entries (a rename, a removal) last through a power cut.
bool syncFolder(const QString &folder, int *code);
bool remove(const QString &path, int *code);
// Whether a file carries the player's read-only mark: no write permission at
// all, or the read-only attribute on Windows.
bool readOnlyMark(const QString &path);

qint64 currentProcess();
// Whether a process of that number is running (the owner of a temporary file
// or a journal).
bool processRunning(qint64 pid);

// Makes a folder and every missing folder above it; false with `*code` set
// (a file in the way is ENOTDIR, or ERROR_DIRECTORY on Windows).
bool makeFolders(const QString &path, int *code);
// Renames a folder to a name that is not taken; false with `*code` set.
bool renameFolder(const QString &from, const QString &to, int *code);
// Whether `path` itself is a symbolic link (or, on Windows, any reparse
// point: a junction too), without following it.
bool isLink(const QString &path);

} // namespace SysFile
