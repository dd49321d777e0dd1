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

// A file whose change cannot be carried.
struct Uncarried {
    enum class Why {
        Removed,   // the file was removed
        NotInPack, // replaced whole by bytes that no pack holds
    };
    Why why = Why::Removed;
    BackupArea area = BackupArea::Game;
    QString relative;
};

struct Collected {
    Changes changes;
    QList<Uncarried> left; // what cannot be carried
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

// Why a change file is refused, and where; the player's words for it are
// made in actions/told.h. The details are those its words name.
struct Refusal {
    enum class Why {
        TooLarge,         // over maxSize; `text`: its path, when read from disk
        Unreadable,       // `text`: its path; `error` says why
        NotOurs,          // the first line is not this program's
        NewerFormat,      // a format version this program does not know
        CutShort,         // the last line has no line break
        NotUtf8,
        BadEscape,
        UnknownLine,      // neither a key nor a block
        MissingFields,    // `wanted`, `had`
        TooManyFields,    // `wanted`, `had`
        UnknownArea,
        // The path `text` cannot be used: it must stay inside its folder on
        // every system.
        PathEmpty,
        PathBackslash,
        PathColon,
        PathAbsolute,
        PathOutside,      // of the folder of `area`
        PathNotClean,     // an empty part, or "."
        PathControl,
        CareerUnnamed,    // a careers file outside a career's folder
        PathLineBreak,
        BlockOutsideGame, // a block for a careers file
        UnknownPack,      // `pack`
        NoSuchBlock,      // `pack`, `block` as written
        ProfileBlock,     // a profile file replaced whole
        BlockOfOtherFile, // block `block` of `pack` is not the file `text`
        SameFileTwice,    // as the block on line `earlier`
        NotProfile,       // keys for the file `text`
        BadSection,       // `text`
        BadKey,           // `text`
        NameLineBreak,
        ValueLineBreak,
        BeyondCodePage,   // `text` cannot be written in code page `codePage`
        SameKeyTwice,     // as on line `earlier`
    };
    Why why = Why::NotOurs;
    int line = 0; // 0: the file as a whole
    QString text;
    QString pack, block;
    QString codePage;
    BackupArea area = BackupArea::Game;
    int wanted = 0, had = 0;
    int earlier = 0;
    std::optional<Error> error;
};

struct Read {
    std::optional<Changes> changes;
    Refusal refusal; // when there are no changes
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
    // Why an item is Skipped or Refused.
    enum class Why {
        None,
        KeyNotRemoved,   // keys are changed and added here, never taken out
        NoPackVersion,   // the pack here does not hold the block
        NoFolder,        // `folder`, as on disk, is not here
        NoCareersFolder, // there is no careers folder for the key's career
        NoCareer,        // the key's career is not here
    };
    State state = State::Write;
    bool isBlock = false;
    KeyLine key;
    BlockLine block;
    std::optional<QString> current; // keys: what the file holds now
    Why why = Why::None;
    QString folder;
};

struct Plan {
    QList<Item> items;
    std::optional<Error> failure; // a file could not be read: nothing can be planned
    int count(Item::State state) const;
    bool refused() const { return failure || count(Item::State::Refused) > 0; }
};

// What applying would do to the files as `edit` reads them now.
Plan plan(GameEdit &edit, const Changes &changes, const QString &careersFolder);

// Writes the plan as one action named "应用修改文件：<name>": each item to
// write, and each conflict whose entry in `takeMine` (by item index) is
// true. A failure, nothing written, when a write fails (the edit's), or when
// the plan is refused (neither told nor kept by the edit: the caller has
// shown the refusal). The caller ends the action.
Result<void> apply(GameEdit &edit, const Plan &plan, const QList<bool> &takeMine, const QString &careersFolder,
                   const QString &name);

} // namespace ChangeFile
