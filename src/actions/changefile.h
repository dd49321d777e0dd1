#pragma once

#include "history/backupstore.h"
#include "profile/codepage.h"
#include "storage/result.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class GameEdit;

// A player's changes, carried to another game folder: plain UTF-8 text that
// can be read and mailed.
//
//     # saltmere-changes 1
//     # program <version>
//     # game <game folder name>
//     # time <ISO 8601>
//     # step <words of an entry>          (one per entry)
//     key	<game|careers>	<file>	<section>	<key>	<old>	<new>
//     block	<game|careers>	<file>	<pack>	<block index>
//
// Fields are escaped as `backups diff` escapes them. A value is the word
// "absent" for a key that is not there; a value that is that word itself is
// written "\absent". A whole file is never carried, only the pack block it
// was made from.
namespace ChangeFile {

constexpr qint64 maxSize = qint64(16) << 20;

struct KeyLine {
    BackupArea area = BackupArea::Game;
    QString file; // relative to the game or careers folder, "/" separators
    QString section, key;
    std::optional<QString> old, now; // nothing: the key is not there
    int line = 0;                    // in the file read; 0 when collected
};

struct BlockLine {
    BackupArea area = BackupArea::Game;
    QString file;
    QString pack; // relative to the game folder
    int block = 0; // index in the pack's layout
    int line = 0;
};

struct Changes {
    QString program, game;
    QDateTime time;
    QStringList steps;
    QList<KeyLine> keys;
    QList<BlockLine> blocks;
    bool isEmpty() const { return keys.isEmpty() && blocks.isEmpty(); }
};

// What one entry of the history did to one file.
struct FileVersions {
    BackupArea area = BackupArea::Game;
    QString relative;
    std::optional<QByteArray> before, after; // nothing: the file was not there
};
struct Step {
    QString words;
    QList<FileVersions> files;
};

struct Collected {
    Changes changes;
    // What cannot be carried, in the player's words (a file replaced whole
    // by bytes that no pack holds, a file removed).
    QStringList left;
};

// The changes of these entries, oldest first: a key changed several times
// appears once, from its first old value to its last new value; a key that
// ends as it began does not appear. `gameDir`: where the packs lie.
Collected collect(const QList<Step> &steps, const QString &gameDir, const CodePage &codePage);

// The entries' files before and after, as the history kept them: the steps
// for collect(), oldest first whatever the order given. An error naming the
// entry when one of them cannot be read (an older run has no after).
Result<QList<Step>> stepsOf(const BackupStore &store, QList<BackupStore::Run> entries);

QByteArray write(const Changes &changes);

struct Read {
    std::optional<Changes> changes;
    int line = 0;   // of the refusal
    QString reason; // why the file is refused, in the player's words
    // "第 3 行：……"
    QString message() const;
};
// A change file checked whole: its header, every line's fields, paths that
// stay inside their folder, names and values that the game's files can hold
// in `codePage`.
Read read(const QByteArray &bytes, const CodePage &codePage);
// As read(), refusing a file over maxSize before reading it.
Read readFile(const QString &path, const CodePage &codePage);

struct Item {
    enum class State {
        Write,    // the file holds the recorded old value: the new one is written
        Already,  // the file holds the new value
        Conflict, // the file holds something else
        Skipped,  // cannot be carried out here, and nothing depends on it (a key to remove)
        Refused,  // cannot be carried out here: nothing is written
    };
    State state = State::Write;
    bool isBlock = false;
    KeyLine key;
    BlockLine block;
    std::optional<QString> current; // keys: what the file holds now
    QString reason;                 // Skipped and Refused
};

struct Plan {
    QList<Item> items;
    QString failure; // a file could not be read: nothing can be planned
    int count(Item::State state) const;
    bool refused() const { return !failure.isEmpty() || count(Item::State::Refused) > 0; }
};

// What applying would do to the files as `edit` reads them now.
Plan plan(GameEdit &edit, const Changes &changes, const QString &careersFolder);

// Writes the plan as one action named "应用修改文件：<name>": each item to
// write, and each conflict whose entry in `takeMine` (by item index) is
// true. False, nothing written, when the plan is refused or a write fails.
// The caller ends the action.
bool apply(GameEdit &edit, const Plan &plan, const QList<bool> &takeMine, const QString &careersFolder,
           const QString &name);

// An item in the player's words: "game:data/Cfg/basic.cfg [S] K：1 → 2（现在 3）".
QString describe(const Item &item);
QString valueText(const std::optional<QString> &value);

} // namespace ChangeFile
