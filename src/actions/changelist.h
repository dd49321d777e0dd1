#pragma once

#include "history/backupstore.h"
#include "profile/codepage.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// What a run of the editor changed: each file the run kept, compared with the
// file as it is now. Profile files key by key, other files as a whole.
namespace ChangeList {

struct Change {
    enum class Kind {
        Changed,     // a key's value
        Added,       // a key that was not there
        Removed,     // a key that is gone
        NewFile,     // the file was not there before the run
        DeletedFile, // the file is gone
        Replaced,    // a file that is no profile file, replaced whole
    };
    Kind kind = Kind::Changed;
    QString section, key; // keys only
    QString before, after; // values; for whole files their sizes
};

struct FileChanges {
    BackupStore::Entry entry;
    QList<Change> changes; // empty: the file is as it was before the run
    // A whole-file replacement: where the bytes it holds now come from (a
    // pack's name, or empty when they are no pack's block).
    QString nowFromPack;
    bool nowAsBefore = false; // the whole file holds what it held before the run
    // Changed again since the run, by the game or a later run of the editor
    // (against what the run recorded when its change succeeded):
    // the changes are against the file as it is now.
    bool changedSince = false;
    std::optional<Error> error; // why the file or its copy could not be read
};

// Every file of the run, in the run's order. `gameDir` is where the packs lie.
QList<FileChanges> forRun(const BackupStore &store, const BackupStore::Run &run, const QString &gameDir,
                          const CodePage &codePage);

// What differs from `before` to `now` (nothing: no file): keys of a profile
// file, else the whole file.
QList<Change> between(const BackupStore::Entry &e, const std::optional<QByteArray> &before,
                      const std::optional<QByteArray> &now, const CodePage &codePage);

// Files compared key by key (.cfg, .caa); others are compared whole.
bool isProfile(const QString &relative);
// Two versions of a profile file, key by key, in the order of `now` (added
// and changed keys), then the keys that are gone.
QList<Change> compareProfiles(const QByteArray &before, const QByteArray &now, const CodePage &codePage);
// A section and key as lookups compare them: one text, ASCII case folded.
QString keyId(const QString &section, const QString &key);

// A field of a line of `backups diff` (and of change files): UTF-8 with no
// tab, line break or backslash of its own, these written as \t, \n, \r, \\.
inline QByteArray field(const QString &text) { return escapedField(text); }
// The text of such a field; nothing when a backslash starts no known escape.
inline std::optional<QString> unfield(QByteArrayView bytes) { return unescapedField(bytes); }

} // namespace ChangeList
