#pragma once

#include "actions/told.h"
#include "history/backupstore.h"
#include "storage/fileio.h"
#include "storage/gamelock.h"
#include "profile/profilesession.h"
#include "replace/packlayout.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>


// One action over the game's and the careers' files: the first touch of a
// file reads it, reads see earlier writes, and changed files are saved as one
// change by save(). After a failure nothing more is read, written or saved
// until end(); what was not saved yet is dropped whole. The caller is told of
// a failure once, through onFailure, when it happens. Every call that can
// fail returns the action's failure, so an action is a row of early returns;
// the first failure stands for the rest of the action.
class GameEdit {
public:
    explicit GameEdit(ProfileSession session);

    // One writer at a time: every action holds the locks of these folders
    // (the game's, the careers') from its first touch of a file to end().
    // `doing` tells a writer that waits who is in the way. The locks are
    // kept in `locksFolder`, by default the program's own.
    void lockFolders(const QStringList &folders, const QString &doing, const QString &locksFolder = QString());
    // Takes the locks now, before a file is touched; a failure when another
    // writer holds them past the wait.
    Result<void> hold();
    // Told once an action starts to wait for another writer.
    std::function<void(const QString &folder, const std::optional<GameLock::Holder> &holder)> onWait;

    // A file that cannot be read gives nothing here: the action has failed
    // (failed(), and the next call that can fail returns it).
    QString get(const QString &section, const QString &key, const QString &file);
    // !get(...).isEmpty(), without making the text.
    bool has(const QString &section, const QString &key, const QString &file);
    // A failure when the value was not stored.
    Result<void> set(const QString &section, const QString &key, const QString &value, const QString &file);
    // set(prefix + number, key, value, file) for the sections numbered 0,
    // 1, ... below `count` that has(section, present, file), in one walk of
    // the file; a section that has nothing under `orElse` either ends it.
    // The action's failure when it had one, a read's before it too.
    Result<void> setInNumberedSections(const QString &file, const QString &prefix, int count, const QString &present,
                                       const QString &orElse, const QString &key, const QString &value);
    // Whether the value can be stored in the file; nothing changes.
    Result<void> check(const QString &value, const QString &file);

    // While set, every write fails at once with this error (a folder, and
    // why): the editor only shows a game that it may not change.
    void setReadOnly(std::optional<Error> why) { m_readOnly = std::move(why); }

    // Asked before the action's first change of a file below `folder`: the
    // careers, which a running game writes over when it saves. False stops
    // the action with a failure of kind Declined, told to no one (the asker
    // has spoken to the player). Kept from action to action.
    void guardChanges(const QString &folder, std::function<bool()> ask)
    {
        m_guardFolder = folder;
        m_guard = std::move(ask);
    }

    // Saves every changed file as one change; the action's failure, when it
    // had one.
    Result<void> save();
    // Saves, then forgets everything: the next action reads the disk again.
    // What the save gave.
    Result<void> end();

    // After a failure the action is over: nothing more is read, written or
    // shown until end(), which forgets it. For reads, which give no Result.
    bool failed() const { return m_failure.has_value(); }
    // The action so far: done, or its failure (a read's too).
    Result<void> status() const
    {
        if (m_failure)
            return *m_failure;
        return {};
    }
    // Stops the action: nothing unsaved is kept, nothing more is written.
    // A failure after the first one is neither kept nor told. The action's
    // failure, for the caller to return.
    Error fail(Error failure);

    // What a profile file holds now, as this action read or wrote it
    // (nothing: the file is not there).
    Result<std::optional<QByteArray>> content(const QString &file);
    const CodePage &codePage() const { return m_session.codePage(); }
    // The file as found on disk (names matched without regard to case).
    QString resolve(const QString &file) { return m_session.resolve(file); }
    // A regular, visible file (names without regard to case).
    bool fileExists(const QString &file);
    // The file's name as it is on disk.
    QString fileName(const QString &file);
    // The content of a file, or the failure that it cannot be read.
    Result<QByteArray> readFile(const QString &file, qint64 maxSize = qint64(1) << 30);
    // The start of a file, its size and its last byte, or the failure that
    // it cannot be read.
    Result<FileStart> readFileStart(const QString &file, qint64 startBytes);
    // Replaces files whole (nothing: the file is removed) as one change
    // together with what the action has changed so far and not saved: all of
    // it is on disk afterwards, or none of it. Later reads see the new
    // content; a file replaced whole loses the action's unsaved changes.
    Result<void> replaceFiles(const std::vector<std::pair<QString, std::optional<QByteArray>>> &files);
    // Writes blocks of a pack as the whole of their target files, as one
    // change: every block is read and every target folder found first.
    Result<void> replaceFromPack(const QString &pack, const std::vector<PackBlock> &blocks);
    // Replaces `target` with a byte-exact copy of `source`, atomically.
    Result<void> copyFile(const QString &source, const QString &target);

    // Where every file is kept before its first change in a run; none: no
    // backups (tests of other things, the ini command).
    void setBackups(BackupStore *backups) { m_backups = backups; }
    BackupStore *backups() const { return m_backups; }

    // What this action does, in the player's words ("关闭船员疲劳"): the
    // name of its history entry. The first words of an action stand; a
    // handler that another one sets off adds nothing to them. Forgotten at
    // end().
    void describe(const QString &words)
    {
        if (m_words.isEmpty())
            m_words = words;
    }
    const QString &words() const { return m_words; }

    // Told of a failure when it happens.
    std::function<void(const Error &)> onFailure;
    // Told of every value stored, also one that leaves the file as it was.
    std::function<void(const QString &section, const QString &key, const QString &value)> onWrite;
    // Told after files were replaced whole (their paths as found on disk),
    // `fromPack` with a pack's content, with their locks let go: those told
    // may go on with the action.
    std::function<void(const QStringList &paths, bool fromPack)> onReplaced;

private:
    Result<void> replace(const std::vector<std::pair<QString, std::optional<QByteArray>>> &files, bool fromPack);
    // A failure, told once, when the file is there but cannot be read.
    Result<void> readable(const QString &file);
    // A failure, told, when nothing may be written.
    Result<void> writable();
    Result<void> keepBeforeChange(const QString &path, const std::optional<QByteArray> *before);
    // A failure of kind Declined, the action stopped without a word, when the
    // guard of the file's folder says no.
    Result<void> guardAllows(const QString &path);
    bool guarded(const QString &path) const; // below the guarded folder, not yet allowed

    ProfileSession m_session;
    QStringList m_lockFolders;
    QString m_lockDoing, m_locksFolder;
    GameLock m_lock; // held from the first touch of a file to end()
    BackupStore *m_backups = nullptr;
    std::optional<Error> m_readOnly;
    std::optional<Error> m_failure; // the action's failure: nothing more happens until end()
    QString m_words;
    QString m_guardFolder;
    std::function<bool()> m_guard;
    bool m_guardPassed = false; // asked in this action, and allowed
};
