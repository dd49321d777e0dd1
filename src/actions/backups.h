#pragma once

#include "storage/fileio.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class GameEdit;

// Automatic backups: before the editor first changes a file during a run of
// the program, the file as it was (or the fact that it was not there) is kept
// in that run's folder, under the user's data location and apart for each
// game folder; nothing is added to the game folder. The newest `keepRuns`
// runs are kept.
class BackupStore {
public:
    static constexpr int keepRuns = 30;

    // A kept file: where it was (the game folder or the careers folder, and
    // the path below it), and what it was.
    struct Entry {
        QString area;     // "game" or "careers"
        QString relative; // with "/" separators
        bool existed = true;
        QDateTime modified; // of the original
        qint64 size = 0;
        QString original; // the path it is restored to
        QString copy;     // the kept bytes; empty when the file did not exist
        // "game:data/Cfg/basic.cfg", as the command line names it.
        QString label() const { return area + u':' + relative; }
    };
    struct Run {
        QString name; // "yyyy-MM-dd HH-mm-ss", the run's start
        QString folder;
        QDateTime time;
        QList<Entry> files;
    };

    // `root`: the program's backups folder (StorageFolders::backups()).
    BackupStore(const QString &gameDir, const QString &careersFolder, const QString &root,
                const QDateTime &start = QDateTime::currentDateTime());
    // The game folder whose files this store keeps.
    const QString &gameDir() const { return m_gameDir; }
    // This game's backups folder (made on the first backup).
    QString folder() const { return m_folder; }

    // Keeps a file once per run, before its first change: `before` is its
    // content, nothing when it did not exist. Files outside the game and the
    // careers folders are not kept. Written whole and flushed; an error when
    // the copy cannot be made, and then the change must not be made.
    std::optional<FileError> keep(const QString &path, const std::optional<QByteArray> &before);
    // As keep(), reading the file as it is now.
    std::optional<FileError> keepCurrent(const QString &path);
    bool kept(const QString &path) const { return m_kept.contains(path); }

    // The runs with backups, newest first.
    QList<Run> runs() const;
    std::optional<Run> run(const QString &name) const;
    // Later backups go to a run of their own, starting now (a restore keeps
    // what it replaces apart from this run's first backups).
    void startNewRun(const QDateTime &start = QDateTime::currentDateTime());

private:
    std::optional<std::pair<QString, QString>> place(const QString &path) const; // area, relative
    std::optional<FileError> prepareRun();
    void prune();

    QString m_gameDir, m_careersFolder, m_folder;
    QDateTime m_start;
    QString m_runFolder; // empty until the run's first backup
    QList<Entry> m_entries;
    QSet<QString> m_kept;
};

namespace Backups {
// Puts kept files back as one change: every copy is read and checked first;
// a file that did not exist is removed. What is replaced is kept first, in a
// run of its own, so that the restore can be taken back.
bool restore(GameEdit &edit, BackupStore &store, const QList<BackupStore::Entry> &files);
} // namespace Backups
