#pragma once

#include "result.h"

#include <QString>
#include <QStringView>

#include <optional>

// A path inside the game's folder or the careers folder: relative, "/"
// between its names, no empty name, no "." or "..", no drive or colon, no
// control character. Only a checked string or the editor's own file table
// makes one, so joined to a folder it stays inside that folder.
//
// Paths on this computer stay QString: every Qt file call takes one, and they
// come from a few places only (the chosen folders, resolve()), so a second
// type would wrap each call without keeping a wrong path out.
class GamePath
{
public:
    // An error naming what is wrong when `text` is not such a path.
    static Result<GamePath> checked(QStringView text);
    // A path of the editor's own table, in the game's spelling: "\" or "/"
    // between names, perhaps a leading "./". One that is not a path inside
    // the folder is a mistake in the table and ends the program.
    static GamePath known(QStringView text);

    const QString &text() const { return m_text; }
    // `name`, one more component, below this path.
    std::optional<GamePath> child(QStringView name) const;

    bool operator==(const GamePath &other) const { return m_text == other.m_text; }
    bool operator!=(const GamePath &other) const { return m_text != other.m_text; }

private:
    explicit GamePath(QString text) : m_text(std::move(text)) {}
    QString m_text;
};

// The game addresses its files with Windows paths: relative to the game's
// folder, "/" or "\" as separators, names without regard to case. On a
// case-sensitive file system each component is looked up in what is on disk,
// an exact match first.
namespace GamePaths {

// The on-disk path that `path` names. Components that do not exist yet are
// kept as written, so a new file lands in the folder as it exists on disk.
QString resolve(const QString &baseDir, const QString &path);
QString resolve(const QString &folder, const GamePath &path);

// `name` inside `folder`, as written: for a name that is already what is on
// disk (a career from the folder's listing) or is checked elsewhere.
QString inFolder(const QString &folder, const QString &name);
QString inFolder(const QString &folder, const GamePath &path);

// A file counts as present when it is a regular, visible file.
bool fileExists(const QString &baseDir, const QString &path);
// The same for a path already as it is on disk (from resolve()).
bool isPlainFile(const QString &onDisk);

} // namespace GamePaths
