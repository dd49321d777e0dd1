#pragma once

#include <QString>

// The game addresses its files with Windows paths: relative to the game's
// folder, "/" or "\" as separators, names without regard to case. On a
// case-sensitive file system each component is looked up in what is on disk,
// an exact match first.
namespace GamePaths {

// The on-disk path that `path` names. Components that do not exist yet are
// kept as written, so a new file lands in the folder as it exists on disk.
QString resolve(const QString &baseDir, const QString &path);

// A file counts as present when it is a regular, visible file.
bool fileExists(const QString &baseDir, const QString &path);
// The same for a path already as it is on disk (from resolve()).
bool isPlainFile(const QString &onDisk);

} // namespace GamePaths
