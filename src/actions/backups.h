#pragma once

#include "storage/fileio.h"
#include "storage/virtualstore.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class GameEdit;

// Where a kept file was: the game folder or the careers folder.
enum class BackupArea { Game, Careers };
// The area as backup lists and the command line write it: "game", "careers".
QString areaName(BackupArea area);
// The area a list names; nothing for a name that is neither.
std::optional<BackupArea> areaNamed(QStringView name);

// Automatic backups: before the editor first changes a file during a run of
// the program, the file as it was (or the fact that it was not there) is kept
// in that run's folder, under the user's data location and apart for each
// game folder; nothing is added to the game folder. The newest `keepRuns`
// runs are kept, newest by the time each run recorded in its list; the oldest
// go only once a change has succeeded, never the run just written nor one
// being restored.
class BackupStore {
public:
    static constexpr int keepRuns = 30;

    // A kept file: where it was (the game folder or the careers folder, and
    // the path below it), and what it was.
    struct Entry {
        BackupArea area = BackupArea::Game;
        QString relative; // with "/" separators
        bool existed = true;
        QDateTime modified; // of the original
        qint64 size = 0;
        QString original; // the path it is restored to
        QString copy;     // the kept bytes; empty when the file did not exist
        QString run;      // the name of the run that kept it
        // Why it cannot be put back here (no careers folder on this computer,
        // a path in the list that leads elsewhere); empty when it can.
        QString unreachable;
        // What the file held once the run's last change had succeeded: a
        // file that differs from it now was changed since by someone else.
        struct Stamp {
            bool exists = false;
            qint64 size = 0;
            QByteArray sha1; // raw bytes
            bool operator==(const Stamp &o) const { return exists == o.exists && size == o.size && sha1 == o.sha1; }
            bool operator!=(const Stamp &o) const { return !(*this == o); }
        };
        std::optional<Stamp> after; // nothing: not recorded (a failed change, an older version)
        // "game:data/Cfg/basic.cfg", as the command line names it.
        QString label() const { return areaName(area) + u':' + relative; }
        // The copy's path below its run's folder.
        QString inRun() const { return areaName(area) + u'/' + relative; }
    };
    struct Run {
        QString name; // "yyyy-MM-dd HH-mm-ss", the run's start, " (n)" after it for the n-th in one second
        QString folder;
        QDateTime time;    // the run's start, as its list records it (lists of older versions: from the name)
        qint64 sequence = 1; // orders runs of one time: n of the name
        qint64 owner = 0;    // the process that made it; 0: not known
        QList<Entry> files;
    };

    // `root`: the program's backups folder (StorageFolders::backups()).
    BackupStore(const QString &gameDir, const QString &careersFolder, const QString &root,
                const QDateTime &start = QDateTime::currentDateTime());
    // The game folder whose files this store keeps.
    const QString &gameDir() const { return m_gameDir; }
    // The game's files that have a copy in the VirtualStore are that copy:
    // kept as the game's files, under their paths in the game folder, and
    // put back where the copy is.
    void setVirtualStore(const VirtualStore &store);
    // The run is no longer being written: its mark goes.
    ~BackupStore();
    BackupStore(BackupStore &&) = default;
    BackupStore &operator=(BackupStore &&) = delete;
    BackupStore(const BackupStore &) = delete;
    BackupStore &operator=(const BackupStore &) = delete;
    // This game's backups folder (made on the first backup).
    QString folder() const { return m_folder; }

    // Keeps a file once per run, before its first change: `before` is its
    // content, nothing when it did not exist. Files outside the game and the
    // careers folders are not kept. Written whole and flushed; an error when
    // the copy cannot be made, and then the change must not be made.
    Result<void> keep(const QString &path, const std::optional<QByteArray> &before);
    // As keep(), reading the file as it is now.
    Result<void> keepCurrent(const QString &path);
    bool kept(const QString &path) const { return m_kept.contains(path); }
    // Told before every write of a change, kept already or not: the next
    // success records what these files hold then, and only these (a file
    // the run left alone since keeps its record, so that a change by the
    // game in between still shows).
    void willChange(const QString &path) { m_changing.insert(path); }

    // The runs with backups, newest first by their recorded time. A run
    // folder that is a link is not one of them.
    QList<Run> runs() const;
    // A run; an error whose reason says in the player's words, naming the
    // folder or the list, why it is not there or cannot be read.
    Result<Run> run(const QString &name) const;
    // Later backups go to a run of their own, starting now (a restore keeps
    // what it replaces apart from this run's first backups).
    void startNewRun(const QDateTime &start = QDateTime::currentDateTime());
    // A run that is being put back: not pruned by this store.
    void protect(const QString &run) { m_protected.insert(run); }
    // Told when a change has succeeded: what each kept file holds now is
    // recorded in the run's list, and only then are the oldest runs pruned
    // (once a run, after its first backup).
    void changeSucceeded();
    // What a file holds, as Entry::after records it; nothing when it cannot be read.
    static std::optional<Entry::Stamp> stampOf(const QString &path);
    static Entry::Stamp stampOf(const std::optional<QByteArray> &bytes);
    // At start: run folders without a complete list, and temporary files and
    // folders of this program whose process is gone, are removed. Nothing of
    // a process that still runs is touched.
    void removeLeftovers() const;

private:
    enum class ListState { Read, Missing, Unreadable, Malformed };
    // Not `whole`: only whether the list is complete and what it names, no
    // times and no look at the careers folder (the start's clean-up).
    std::optional<Run> readRun(const QString &name, QString *why, ListState *state, bool whole) const;
    std::optional<std::pair<BackupArea, QString>> place(const QString &path) const; // area, relative
    Result<void> prepareRun();
    Result<void> writeList(const QString &folder, const QList<Entry> &entries) const;
    void dropMark();
    void prune();

    QString m_gameDir, m_careersFolder, m_folder;
    VirtualStore m_virtualStore;
    QString m_mirror; // the game folder's copies in the VirtualStore; empty: none
    QDateTime m_start;
    QString m_runFolder; // empty until the run's first backup
    // Beside the runs, while this process writes into its run: a crash
    // leaves it, and the next start looks into that run alone for the
    // temporary files the crash left.
    QString m_mark;
    qint64 m_sequence = 1;
    bool m_pruned = false;
    QList<Entry> m_entries;
    QSet<QString> m_kept;
    QSet<QString> m_changing; // written since the last success
    QSet<QString> m_protected;
};

namespace Backups {
// Puts kept files back as one change: every copy is read and checked first;
// a file that did not exist is removed. What is replaced is kept first, in a
// run of its own, so that the restore can be taken back. Nothing is put back
// when one of the files cannot be (see Entry::unreachable), or when a copy
// is a link or lies below one.
bool restore(GameEdit &edit, BackupStore &store, const QList<BackupStore::Entry> &files);
} // namespace Backups
