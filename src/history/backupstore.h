#pragma once

#include "storage/fileio.h"
#include "storage/virtualstore.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// A field of a line of a backup list, of `backups diff` and of a change
// file: UTF-8 with no tab, line break or backslash of its own, these written
// as \t, \n, \r, \\.
QByteArray escapedField(const QString &text);
// The text of such a field; nothing when a backslash starts no known escape.
std::optional<QString> unescapedField(QByteArrayView bytes);

// Where a kept file was: the game folder or the careers folder.
enum class BackupArea { Game, Careers };
// The area as backup lists and the command line write it: "game", "careers".
QString areaName(BackupArea area);
// The area a list names; nothing for a name that is neither.
std::optional<BackupArea> areaNamed(QStringView name);

// The history of a game folder: every action that changes a file (a click
// that writes, a verb, a restore, an undo, a redo) is one entry, holding each
// file it changed as it was before and as the action left it. Entries are
// numbered 1, 2, 3… under the game lock, and kept under the user's data
// location apart for each game folder (nothing is added to the game folder):
//
//     entries/<id>.txt         the entry's list
//     objects/<aa>/<sha1 hex>  file contents, named by their SHA-1, each kept
//                              once, compressed or as the middle that differs
//                              from another version
//
// Runs of older versions ("yyyy-MM-dd HH-mm-ss[ (n)]/files.txt" with plain
// copies) are read as entries older than every numbered one, named by their
// folder. The newest `keepEntries` entries are kept, as long as the store
// holds at most `keepBytes`; the oldest go only once a change has succeeded,
// by their order, never by their clock, never the entry just written nor one
// being restored.
class BackupStore {
public:
    static constexpr int keepEntries = 1000;
    static constexpr qint64 keepBytes = qint64(100) << 20;

    // A kept file: where it was (the game folder or the careers folder, and
    // the path below it), and what it was.
    struct Entry {
        BackupArea area = BackupArea::Game;
        QString relative; // with "/" separators
        bool existed = true;
        QDateTime modified; // of the original
        qint64 size = 0;
        QString original; // the path it is restored to
        // Where the bytes before are kept (a copy in an older run, an object);
        // empty when the file did not exist. Read through keptBytes() only.
        QString copy;
        QString run;      // the name of the entry that kept it
        // Why it cannot be put back here: a path in the list that leads
        // elsewhere (`pathFault` says how), no careers folder on this
        // computer, no word in the list of where its before is kept.
        enum class Reach { Here, UntrustedPath, NoCareersFolder, NoBackupListed };
        Reach reach = Reach::Here;
        Error::Cause pathFault = Error::Cause::Said;
        bool reachable() const { return reach == Reach::Here; }
        // What the file held once the action had succeeded: a file that
        // differs from it now was changed since by someone else.
        struct Stamp {
            bool exists = false;
            qint64 size = 0;
            QByteArray sha1; // raw bytes
            bool operator==(const Stamp &o) const { return exists == o.exists && size == o.size && sha1 == o.sha1; }
            bool operator!=(const Stamp &o) const { return !(*this == o); }
        };
        std::optional<Stamp> after; // nothing: not recorded (a failed change, an older version)
        // The objects of the versions before and after (SHA-1 in hex); empty
        // for a file that was not there, and in runs of older versions.
        QByteArray beforeObject, afterObject;
        // "game:data/Cfg/basic.cfg", as the command line names it.
        QString label() const { return areaName(area) + u':' + relative; }
        // The copy's path below an older run's folder.
        QString inRun() const { return areaName(area) + u'/' + relative; }
    };
    enum class Kind { Change, Undo, Redo };
    // One entry of the history (or one run of an older version).
    struct Run {
        QString name; // "12"; for an older run "yyyy-MM-dd HH-mm-ss", " (n)" after it for the n-th in one second
        qint64 id = 0; // 0 for an older run
        QString folder; // an older run's folder; the entries' folder for an entry
        QDateTime time;    // when the action was made (lists of older versions: from the name)
        qint64 sequence = 1; // orders older runs of one time: n of the name
        qint64 owner = 0;    // the process that made it; 0: not known
        Kind kind = Kind::Change;
        // Undo: the entries it took back, newest first; redo: the undo it took back.
        QStringList takes;
        QString words; // the player's words as stored; empty: none
        // The first line of the list that could not be read (0: none); its
        // readable files are still listed and can be put back.
        qsizetype damagedLine = 0;
        bool damaged() const { return damagedLine > 0; }
        QList<Entry> files;
        // The path of its list.
        QString list() const;
        // "#12", or an older run's name.
        QString shownName() const { return id ? u'#' + QString::number(id) : name; }
    };
    enum class Side { Before, After };

    // `root`: the program's backups folder (StorageFolders::backups()).
    // `clock`: now, as the entries this store writes are to be dated
    // (tests date them in the past or the future).
    BackupStore(const QString &gameDir, const QString &careersFolder, const QString &root,
                const QDateTime &clock = QDateTime::currentDateTime());
    // The game folder whose files this store keeps.
    const QString &gameDir() const { return m_gameDir; }
    // The careers folder whose files it keeps too (empty: none found).
    const QString &careersFolder() const { return m_careersFolder; }
    // The game's files that have a copy in the VirtualStore are that copy:
    // kept as the game's files, under their paths in the game folder, and
    // put back where the copy is.
    void setVirtualStore(const VirtualStore &store);
    ~BackupStore();
    BackupStore(BackupStore &&) = default;
    BackupStore &operator=(BackupStore &&) = delete;
    BackupStore(const BackupStore &) = delete;
    BackupStore &operator=(const BackupStore &) = delete;
    // This game's backups folder (made on the first backup).
    QString folder() const { return m_folder; }
    // Retention other than the default (tests).
    void setLimits(int entries, qint64 bytes)
    {
        m_keepEntries = entries;
        m_keepBytes = bytes;
    }

    // Keeps a file once per action, before its first change: `before` is its
    // content, nothing when it did not exist. The first file kept starts the
    // action's entry. Files outside the game and the careers folders are not
    // kept. Written whole and flushed; an error when the copy cannot be made,
    // and then the change must not be made. Only under the game lock.
    Result<void> keep(const QString &path, const std::optional<QByteArray> &before);
    // As keep(), reading the file as it is now.
    Result<void> keepCurrent(const QString &path);
    bool kept(const QString &path) const { return m_kept.contains(path); }
    void willChange(const QString &) {}
    // What the action's entry is: an undo or a redo, and what it takes back
    // (set before its first file is kept).
    void setKind(Kind kind, const QStringList &takes)
    {
        m_kind = kind;
        m_takes = takes;
    }
    // The player's words for the action's entry, written with its first
    // file: an entry that a crash leaves open is named as the player did it.
    void setWords(const QString &words) { m_words = words; }

    // Every entry, newest first: numbered ones by their number, then runs of
    // older versions by their recorded time. A folder or list that is a link
    // is not one of them; an entry still being written is not either.
    QList<Run> runs() const;
    // An entry by its name ("12", "#12", or an older run's name); an error
    // whose cause says, naming the folder or the list, why it is not there or
    // cannot be read.
    Result<Run> run(const QString &name) const;
    // The number a name gives an entry ("12" or "#12"); 0 for any other name.
    static qint64 entryNumber(QString name);
    // An entry that is being put back: not pruned by this store.
    void protect(const QString &run) { m_protected.insert(run); }
    // The action is over (under the game lock). Succeeded: what each kept
    // file holds now is recorded as its after, then the oldest entries are
    // pruned. Failed: an entry whose files all hold their before still goes;
    // otherwise what they hold is recorded. The next keep() starts a new entry.
    void finish(bool succeeded, const QString &words = QString());
    void changeSucceeded() { finish(true); }
    // The number of the entry the last finished action wrote; 0: none.
    qint64 lastEntry() const { return m_lastEntry; }
    // What a file holds, as Entry::after records it; nothing when it cannot be read.
    static std::optional<Entry::Stamp> stampOf(const QString &path);
    static Entry::Stamp stampOf(const std::optional<QByteArray> &bytes);
    // The one reader of kept bytes: a file as an entry kept it, before or
    // after its action (nothing inside: it was not there). A copy or object
    // that is a link or lies below one is refused, as are bytes that are not
    // what the list recorded (size, SHA-1). After of an older run: an error.
    Result<std::optional<QByteArray>> keptBytes(const Entry &e, Side side) const;
    // At start: run folders without a complete list, and temporary files and
    // folders of this program whose process is gone, are removed. Nothing of
    // a process that still runs is touched; a list that cannot be fully read
    // is kept.
    void removeLeftovers() const;

private:
    enum class ListState { Read, Missing, Unreadable, Malformed };
    std::optional<Run> readRun(const QString &name, Error *why, ListState *state, bool whole) const;
    std::optional<Run> readEntry(qint64 id, Error *why, ListState *state) const;
    void parseFiles(Run &r, const QByteArray &bytes, bool whole, bool numbered) const;
    std::optional<std::pair<BackupArea, QString>> place(const QString &path) const; // area, relative
    Result<void> prepareEntry();
    QByteArray listOf(const QList<Entry> &files, const QString &words = QString()) const;
    static QByteArray listText(qint64 id, qint64 time, qint64 owner, Kind kind, const QStringList &takes,
                               const QString &words, const QList<Entry> &files);
    // `sha`: the SHA-1 (hex) of `bytes` when the caller knows it.
    Result<QByteArray> storeObject(const QByteArray &bytes, const QByteArray &base,
                                   const QByteArray *baseBytes = nullptr, QByteArray sha = QByteArray()) const;
    Result<QByteArray> readObject(const QByteArray &sha, int depth) const;
    void recordAfter(QList<Entry> &files) const;
    // Finishes or drops the entries of processes that are gone; the largest
    // number in the folder, and in `lists` how many lists it holds now.
    qint64 recoverAbandoned(const QString &entries, qsizetype *lists) const;
    void reset();
    void prune();
    QString entriesFolder() const { return m_folder + QStringLiteral("/entries"); }
    QString objectsFolder() const { return m_folder + QStringLiteral("/objects"); }
    QString objectPath(const QByteArray &sha) const;

    QString m_gameDir, m_careersFolder, m_folder;
    VirtualStore m_virtualStore;
    QString m_mirror; // the game folder's copies in the VirtualStore; empty: none
    qint64 m_clockOffset = 0; // ms added to the system's clock
    int m_keepEntries = keepEntries;
    qint64 m_keepBytes = keepBytes;
    // The open entry: 0 until the action's first backup.
    qint64 m_id = 0;
    QString m_mark; // beside the list while the action runs
    qint64 m_time = 0;
    qsizetype m_listsAtOpen = 0; // in the entries folder as the open entry was numbered
    Kind m_kind = Kind::Change;
    QStringList m_takes;
    QString m_words;
    qint64 m_lastEntry = 0;
    mutable qint64 m_written = 0; // bytes of objects the open entry added
    // The store's size as this store last walked it (-1: not yet), at which
    // entry, and what this store has written since.
    qint64 m_walkedSize = -1, m_walkedAt = 0, m_writtenSinceWalk = 0;
    QList<Entry> m_entries;
    QHash<QString, QByteArray> m_befores; // what each file of the open entry held before
    // What each file of the last entry held after it, and its object: the
    // before of the next click on that file, named without hashing it again
    // when its bytes are the same.
    struct Known {
        QByteArray bytes, sha;
    };
    mutable QHash<QString, Known> m_lastAfters;
    QSet<QString> m_kept;
    QSet<QString> m_protected;
};
