// What a crash or a failed file call leaves behind, at every file call of
// every change of several files; what the journal trusts; what the exit
// status says. The faults come from the storage test hook, in a build of
// the script commands made for it (saltmere-edit-faulty).
#include "actions/told.h"
#include "demo/demodata.h"
#include "history/backupstore.h"
#include "storage/gamelock.h"
#include "storage/journal.h"
#include "storage/sysfile.h"
#include "support/gamefixture.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

using Fixtures::Run;
using Files = QMap<QString, QByteArray>;

// Every file below each folder, by the folder's name and the path below it.
Files state(const QMap<QString, QString> &folders)
{
    Files all;
    for (auto it = folders.begin(); it != folders.end(); ++it) {
        const Files files = Fixtures::snapshot(it.value());
        for (auto f = files.begin(); f != files.end(); ++f)
            all.insert(it.key() + u':' + f.key(), f.value());
    }
    return all;
}

// The files that differ between two states, for a readable failure.
QString difference(const Files &a, const Files &b)
{
    QStringList out;
    QStringList keys = a.keys() + b.keys();
    keys.removeDuplicates();
    for (const QString &k : keys)
        if (a.value(k) != b.value(k) || a.contains(k) != b.contains(k))
            out << k;
    return out.join(QStringLiteral(", "));
}
} // namespace

class TestStorage : public QObject, public GameFixture {
    Q_OBJECT
    Files m_start; // the work folders after the row's setup

    QString journal() const { return data() + "/journal"; }
    QMap<QString, QString> playedFolders() const { return {{"game", game()}, {"careers", careers()}}; }
    QMap<QString, QString> everything() const { return {{"game", game()}, {"careers", careers()}, {"data", data()}}; }

    // Any start of the program finishes or drops what a crash left.
    Run recover() const { return run({"backups", "list", "--careers-dir", careers()}); }

    void fresh() { QCOMPARE(makeGame(), QString()); }

    // Back to the state after the row's setup, quicker than a new demo folder.
    void reset()
    {
        for (const QString &f : {game(), careers(), data()})
            QDir(f).removeRecursively();
        for (auto it = m_start.begin(); it != m_start.end(); ++it) {
            const int colon = it.key().indexOf(u':');
            const QString root = everything().value(it.key().left(colon));
            QVERIFY(Fixtures::writeFile(root + u'/' + it.key().mid(colon + 1), it.value()));
        }
        QDir().mkpath(journal());
    }

    // The name of the newest backup run.
    QString newestRun() const
    {
        const Run list = recover();
        return QString::fromUtf8(list.out.split('\n').value(0).split('\t').value(0));
    }

    QStringList journals() const
    {
        QStringList found;
        QDirIterator it(journal(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }

    // Every entry listed has every file it lists, before and after as
    // recorded (size and SHA-1, checked by the reader).
    QString brokenBackups() const
    {
        const BackupStore store(game(), careers(), data() + "/backups");
        QStringList broken;
        for (const BackupStore::Run &r : store.runs())
            for (const BackupStore::Entry &e : r.files) {
                const auto before = store.keptBytes(e, BackupStore::Side::Before);
                if (!before || (*before ? before->value().size() : 0) != (e.existed ? e.size : 0))
                    broken << r.name + ": " + e.label();
                if (!e.afterObject.isEmpty() && !store.keptBytes(e, BackupStore::Side::After))
                    broken << r.name + ": " + e.label() + " (after)";
            }
        return broken.join(", ");
    }

    void setUpRow(const QStringList &setup, QStringList *args)
    {
        fresh();
        // Several commands are joined by "&&".
        QStringList command;
        for (const QString &word : setup + QStringList{"&&"}) {
            if (word != "&&") {
                command << word;
                continue;
            }
            if (!command.isEmpty()) {
                const Fixtures::Run setupRun = run(command);
                QVERIFY2(setupRun.code == 0, qPrintable(QStringLiteral("%1: %2 %3")
                                                             .arg(command.join(u' '))
                                                             .arg(setupRun.code)
                                                             .arg(QString::fromUtf8(setupRun.err))));
            }
            command.clear();
        }
        for (QString &a : *args)
            if (a == "RUN")
                a = newestRun();
        QVERIFY(!args->contains(QString()));
        m_start = state(everything());
    }

    // The state a clean run of `args` leaves, from a fresh demo folder; the
    // folders are fresh again afterwards.
    Files afterCleanRun(const QStringList &args)
    {
        fresh();
        const Run r = run(args);
        [&] { QCOMPARE(r.code, 0); }();
        const Files after = state(playedFolders());
        fresh();
        return after;
    }

    QString library() const { return game() + "/data/Library/"; }

    // A journal as the program writes it.
    static QByteArray journalText(const QList<QPair<QString, QString>> &steps) // tag ("-": removed), target
    {
        QByteArray bytes = "saltmere-journal 2\n";
        for (const auto &[tag, target] : steps)
            bytes += tag.toLatin1() + '\t' + target.toUtf8().toPercentEncoding("/") + '\n';
        return bytes + "end\n";
    }


private slots:
    // For every change of several files (and one of a single file): a kill
    // at each file call, then two starts; and a failure of each file call.
    // Whatever happened, the game's and careers' files are all as before or
    // all as after, nothing of the program's is left in them, no journal
    // remains, and every backup listed is whole; an exit status of 1 means
    // nothing changed, 0 and 3 that all did.
    void killOrFailAtEveryFileCall_data()
    {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QStringList>("args");
        // Files written whole as a step of their own before the change (none
        // now: the crew's backup copy goes in one change with the crew).
        QTest::addColumn<QStringList>("first");
        const QStringList none;
        const QStringList where{"--careers-dir", careers()};
        QTest::newRow("replace torpedo raise") << none << QStringList{"replace", "torpedo", "raise"} << none;
        QTest::newRow("replace torpedo restore")
            << QStringList{"replace", "torpedo", "raise"} << QStringList{"replace", "torpedo", "restore"} << none;
        QTest::newRow("replace armour raise VIIC")
            << none << QStringList{"replace", "armour", "raise", "VIIC"} << none;
        QTest::newRow("restore-default") << QStringList{"fatigue", "off"} << QStringList{"restore-default"} << none;
        QTest::newRow("crew invincible") << none << QStringList{"crew", "invincible", "王海", "1"} + where << none;
        QTest::newRow("crew restore") << QStringList{"crew", "invincible", "王海", "1"} + where
                                      << QStringList{"crew", "restore", "王海", "1"} + where << none;
        QTest::newRow("backups restore RUN") << QStringList{"replace", "torpedo", "raise"}
                                             << QStringList{"backups", "restore", "RUN"} + where << none;
        QTest::newRow("fatigue off") << none << QStringList{"fatigue", "off"} << none;
        QTest::newRow("history undo") << QStringList{"replace", "torpedo", "raise"} << QStringList{"history", "undo"}
                                      << none;
        QTest::newRow("history redo") << QStringList{"replace", "torpedo", "raise", "&&", "history", "undo"}
                                      << QStringList{"history", "redo"} << none;
        QTest::newRow("ini set") << none << QStringList{"ini", "set", "data/Cfg/basic.cfg", "S", "k", "1"} << none;
    }

    void killOrFailAtEveryFileCall()
    {
        QFETCH(QStringList, setup);
        QFETCH(QStringList, args);
        QFETCH(QStringList, first);
        setUpRow(setup, &args);
        if (QTest::currentTestFailed())
            return;
        const Files before = state(playedFolders());
        const Run clean = run(args, "count");
        QCOMPARE(clean.code, 0);
        const auto m = QRegularExpression("file calls: (\\d+)").match(QString::fromUtf8(clean.err));
        QVERIFY2(m.hasMatch(), clean.err.constData());
        const int calls = m.captured(1).toInt();
        const Files after = state(playedFolders());
        QVERIFY(after != before);
        QCOMPARE(journals(), QStringList());
        Files between = before; // the steps of their own done, the change not
        for (const QString &f : first) {
            QVERIFY(after.contains(f));
            between.insert(f, after.value(f));
        }

        for (const int n : Fixtures::faultCalls(calls)) {
            for (const bool kill : {true, false}) {
                const QString at = QStringLiteral("%1 at file call %2 of %3").arg(kill ? "kill" : "EIO").arg(n).arg(calls);
                reset();
                const Run faulty = run(args, kill ? QStringLiteral("crash:%1").arg(n) : QStringLiteral("fail:%1:EIO").arg(n));
                if (kill) {
                    QVERIFY2(faulty.code == 86, qPrintable(at));
                } else {
                    QVERIFY2(faulty.code == 0 || faulty.code == 1 || faulty.code == 3,
                             qPrintable(at + ": exit " + QString::number(faulty.code) + " " + faulty.err));
                }
                for (int start = 0; start < (kill ? 2 : 1); ++start) {
                    const Run next = recover();
                    QVERIFY2(next.code == 0, qPrintable(at + ": " + next.err));
                }
                const Files now = state(playedFolders());
                if (kill) {
                    QVERIFY2(now == before || now == after || now == between,
                             qPrintable(at + ": " + difference(now, before) + " / " + difference(now, after)));
                } else if (faulty.code == 1) {
                    QVERIFY2(now == before || now == between, qPrintable(at + ": said nothing changed, but " + difference(now, before) +
                                                       "; " + faulty.err));
                } else if (faulty.code == 3) {
                    // Changed as far as it went: a step of its own may have
                    // been the one the disk did not confirm.
                    QVERIFY2(now == after || (now == between && between != before),
                             qPrintable(at + ": said it changed, but " + difference(now, after)));
                } else {
                    QVERIFY2(now == after, qPrintable(at + ": said it was done, but " + difference(now, after)));
                }
                QVERIFY2(journals().isEmpty(), qPrintable(at + ": " + journals().join(", ")));
                const QString broken = brokenBackups();
                QVERIFY2(broken.isEmpty(), qPrintable(at + ": " + broken));
            }
        }
    }

    // Whoever holds a journal's lock is at work on it, whatever its number
    // says; a journal whose lock is free is finished, even when its number
    // now belongs to a running program.
    void aJournalsOwnerIsKnownByItsLock()
    {
        fresh();
        const QByteArray zon = Fixtures::readFile(library() + "torpedo.zon");
        const QByteArray sim = Fixtures::readFile(library() + "torpedo.sim");
        std::vector<Journal::Step> steps;
        for (const QString &name : {QString("torpedo.zon"), QString("torpedo.sim")}) {
            const QString target = library() + name;
            const QString temporary = Journal::temporaryFor(target);
            QVERIFY(SysFile::writeNew(temporary, "new " + name.toUtf8(), target).ok());
            steps.push_back({temporary, target});
        }
        auto begun = Journal::begin(StorageFolders(data()), steps);
        QVERIFY2(begun, qPrintable(begun ? QString() : reasonText(begun.error())));
        QVERIFY(!begun->unconfirmed);
        std::optional<Journal::Held> held = std::move(begun->held);
        // Named for a process that has ended: still held, so left alone.
        const QString renamed = journal() + QStringLiteral("/%1-0.journal").arg(Fixtures::goneProcess());
        QVERIFY(QFile::rename(held->path(), renamed));
        QCOMPARE(recover().code, 0);
        QCOMPARE(Fixtures::readFile(library() + "torpedo.zon"), zon);
        QCOMPARE(Fixtures::readFile(library() + "torpedo.sim"), sim);
        QVERIFY(QFileInfo::exists(renamed));
        // Its writer gone, named for a process that runs (this one): finished.
        held.reset();
        const QString alive = journal() + QStringLiteral("/%1-0.journal").arg(QCoreApplication::applicationPid());
        QVERIFY(QFile::rename(renamed, alive));
        QCOMPARE(recover().code, 0);
        QCOMPARE(Fixtures::readFile(library() + "torpedo.zon"), QByteArray("new torpedo.zon"));
        QCOMPARE(Fixtures::readFile(library() + "torpedo.sim"), QByteArray("new torpedo.sim"));
        QCOMPARE(journals(), QStringList());
    }

    // A journal that cannot be flushed is removed before anything is
    // undone, and the command says nothing changed only when that is true:
    // at once, and after the next starts.
    void aJournalThatCannotBeFlushedGoesFirst_data()
    {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QStringList>("args");
        const QStringList where{"--careers-dir", careers()};
        QTest::newRow("replace torpedo raise") << QStringList() << QStringList{"replace", "torpedo", "raise"};
        QTest::newRow("replace torpedo restore")
            << QStringList{"replace", "torpedo", "raise"} << QStringList{"replace", "torpedo", "restore"};
        QTest::newRow("backups restore RUN") << QStringList{"replace", "torpedo", "raise"}
                                             << QStringList{"backups", "restore", "RUN"} + where;
    }

    void aJournalThatCannotBeFlushedGoesFirst()
    {
        QFETCH(QStringList, setup);
        QFETCH(QStringList, args);
        setUpRow(setup, &args);
        const Files before = state(playedFolders());
        const Run r = run(args, "fail:1:EIO:foldersync:" + journal());
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("journal"), r.err.constData());
        QCOMPARE(journals(), QStringList());
        for (int start = 0; start < 2; ++start)
            QCOMPARE(recover().code, 0);
        QCOMPARE(difference(state(playedFolders()), before), QString());
    }

    // A rename that fails puts back what was replaced under a journal of its
    // own: a crash at any point of that still leaves the pair whole.
    void aCrashDuringTheUndoIsRepaired_data()
    {
        QTest::addColumn<QString>("crash");
        QTest::addColumn<bool>("landed");
        const QString renames = "rename:" + library();
        QTest::newRow("while the undo's journal replaces the change's")
            << QStringLiteral("crash:2:rename:") + journal() << true;
        QTest::newRow("before the change's new files go") << "crash:1:remove:" + library() << false;
        QTest::newRow("before the first file is put back") << "crash:3:" + renames << false;
        QTest::newRow("before the undo's journal goes") << "crash:1:remove:" + journal() << false;
    }

    void aCrashDuringTheUndoIsRepaired()
    {
        QFETCH(QString, crash);
        QFETCH(bool, landed);
        const QStringList args{"replace", "torpedo", "raise"};
        const Files after = afterCleanRun(args);
        const Files before = state(playedFolders());
        const Run r = run(args, "fail:2:EIO:rename:" + library() + ";" + crash);
        QCOMPARE(r.code, 86);
        for (int start = 0; start < 2; ++start)
            QCOMPARE(recover().code, 0);
        QCOMPARE(difference(state(playedFolders()), landed ? after : before), QString());
        QCOMPARE(journals(), QStringList());
    }

    // A flush that fails after the renames: the files did change, and the
    // exit status says so.
    void aChangeTheDiskDidNotConfirmExits3_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("folder");
        QTest::newRow("replace torpedo raise") << QStringList{"replace", "torpedo", "raise"} << library().chopped(1);
        QTest::newRow("fatigue off") << QStringList{"fatigue", "off"} << game() + "/data/Cfg";
        QTest::newRow("ini set") << QStringList{"ini", "set", "data/Cfg/basic.cfg", "S", "k", "1"}
                                 << game() + "/data/Cfg";
    }

    void aChangeTheDiskDidNotConfirmExits3()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, folder);
        fresh();
        const Files before = state(playedFolders());
        const Run r = run(args, "fail:1:EIO:foldersync:" + folder);
        QCOMPARE(r.code, 3);
        const QString err = QString::fromUtf8(r.err);
        QVERIFY2(err.contains("已修改，但无法确认已写入磁盘") && err.contains(QDir::toNativeSeparators(folder)),
                 qPrintable(err));
        QVERIFY(state(playedFolders()) != before);
        const Files changed = state(playedFolders());
        QCOMPARE(recover().code, 0);
        QCOMPARE(difference(state(playedFolders()), changed), QString());
        QCOMPARE(journals(), QStringList());
    }

    // A change left by a crash that recovery cannot finish now (a rename
    // fails) keeps its journal and its new files, is told, and stops the
    // command: nothing else of the game changes, no new file is taken for
    // litter. The next start that can finish it does.
    void aRecoveryThatFailsKeepsTheJournalAndStops_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("fatigue off") << QStringList{"fatigue", "off"};
        QTest::newRow("ini set") << QStringList{"ini", "set", "data/Cfg/basic.cfg", "S", "k", "1"};
        QTest::newRow("backups list") << QStringList{"backups", "list"};
    }

    void aRecoveryThatFailsKeepsTheJournalAndStops()
    {
        QFETCH(QStringList, args);
        const QStringList change{"replace", "torpedo", "raise"};
        const Files after = afterCleanRun(change);
        QCOMPARE(run(change, "crash:1:rename:" + library()).code, 86);
        const Files crashed = Fixtures::snapshot(game());
        QCOMPARE(journals().size(), 1);
        // Each of the two renames of the recovery failing in turn.
        for (int n = 1; n <= 2; ++n) {
            const Run r = run(args, QStringLiteral("fail:%1:EIO:rename:").arg(n) + library());
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.contains("没有完成") && r.err.contains(QDir::toNativeSeparators(journal()).toUtf8()),
                     r.err.constData());
            QCOMPARE(journals().size(), 1);
            // The torpedo pair is the crash's or halfway through its finish,
            // with every new file still there to finish it; nothing else moved.
            const Files now = Fixtures::snapshot(game());
            for (auto it = now.begin(); it != now.end(); ++it)
                if (!it.key().contains("torpedo"))
                    QVERIFY2(crashed.value(it.key()) == it.value(), qPrintable(it.key()));
        }
        QCOMPARE(recover().code, 0);
        QCOMPARE(difference(state(playedFolders()), after), QString());
        QCOMPARE(journals(), QStringList());
    }

    // A journal's new file that is gone counts as renamed only when its
    // target holds the bytes the journal recorded for it; otherwise the
    // change is not finished (and not half finished), and says so.
    void aMissingNewFileIsDoneOnlyWhenTheTargetHoldsIt()
    {
        const QStringList change{"replace", "torpedo", "raise"};
        const Files after = afterCleanRun(change);
        const Files before = state(playedFolders());
        QCOMPARE(run(change, "crash:1:rename:" + library()).code, 86);
        QStringList pending = QDir(library()).entryList({".torpedo.*"}, QDir::Files | QDir::Hidden);
        QCOMPARE(pending.size(), 2);
        // One of the two gone (another program's cleaning, a disk check).
        QVERIFY(QFile::remove(library() + pending.first()));
        const Run r = recover();
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("不见了"), r.err.constData());
        // Neither target changed, the other new file kept.
        for (const char *name : {"torpedo.zon", "torpedo.sim"})
            QCOMPARE(Fixtures::readFile(library() + name), before.value(QStringLiteral("game:data/Library/") + name));
        QVERIFY(QFileInfo::exists(library() + pending.last()));
        QCOMPARE(journals().size(), 1);
        // The target given the recorded bytes (the rename had been made):
        // now it is done.
        const QString target = library() + pending.first().section(".saltmere-", 0, 0).mid(1);
        QVERIFY(Fixtures::writeFile(target, after.value("game:data/Library/" + QFileInfo(target).fileName())));
        QCOMPARE(recover().code, 0);
        QCOMPARE(difference(state(playedFolders()), after), QString());
        QCOMPARE(journals(), QStringList());
    }

    // A journal's new file changed since it was written (by another
    // program) is not put in its target's place.
    void aNewFileChangedSinceIsNotPutInPlace()
    {
        const QStringList change{"replace", "torpedo", "raise"};
        afterCleanRun(change);
        const Files before = state(playedFolders());
        QCOMPARE(run(change, "crash:1:rename:" + library()).code, 86);
        const QStringList pending = QDir(library()).entryList({".torpedo.*"}, QDir::Files | QDir::Hidden);
        QCOMPARE(pending.size(), 2);
        QVERIFY(Fixtures::writeFile(library() + pending.last(), "hostile"));
        const Run r = recover();
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("与日志记录的不同"), r.err.constData());
        for (const char *name : {"torpedo.zon", "torpedo.sim"})
            QCOMPARE(Fixtures::readFile(library() + name), before.value(QStringLiteral("game:data/Library/") + name));
        QCOMPARE(journals().size(), 1);
    }

    // One game folder reached by two spellings (a link, as a Linux desktop's
    // Steam folder is; another case on Windows) is one game: a change
    // crashed under one is finished under the other, not taken apart.
    void aGameReachedTwoWaysIsOneGame()
    {
        const QStringList change{"replace", "torpedo", "raise"};
        const Files after = afterCleanRun(change);
#ifdef _WIN32
        const QString other = game().toUpper();
#else
        const QString other = m_dir.filePath("link");
        QVERIFY(QFile::link(game(), other));
#endif
        QCOMPARE(Fixtures::runEdit(change + QStringList{"--game-dir", other}, "crash:1:rename:" + other + "/data/Library/",
                                   data(), m_dir.path())
                     .code,
                 86);
        QCOMPARE(journals().size(), 1);
        QCOMPARE(recover().code, 0);
        QCOMPARE(difference(state(playedFolders()), after), QString());
        QCOMPARE(journals(), QStringList());
        QCOMPARE(QDir(library()).entryList({".torpedo.*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    // `ini` on a file of no game carries out no journal, not even one of the
    // folder it runs in; on a game's file it takes the game's lock and keeps
    // a backup, as every command does.
    void iniTouchesNoOtherJournal()
    {
        fresh();
        const QString home = m_dir.filePath("home");
        const QString own = home + "/own.txt";
        QVERIFY(Fixtures::writeFile(own, "the player's own"));
        QVERIFY(Fixtures::writeFile(home + "/x.cfg", "[S]\r\nk=1\r\n"));
        {
            // A journal whose writer has ended, removing a file there.
            auto begun = Journal::begin(StorageFolders(data()), {{QString(), own}});
            QVERIFY(begun);
        }
        QCOMPARE(journals().size(), 1);
        const Run get = Fixtures::runEdit({"ini", "get", "x.cfg", "S", "k"}, QString(), data(), home);
        QCOMPARE(get.code, 0);
        QCOMPARE(get.out, QByteArray("1\n"));
        QCOMPARE(Fixtures::runEdit({"ini", "set", "x.cfg", "S", "k", "2"}, QString(), data(), home).code, 0);
        QCOMPARE(Fixtures::readFile(own), QByteArray("the player's own"));
        QCOMPARE(journals().size(), 1);
        QVERIFY(!QDir(data() + "/backups").exists());
        // A game's file: kept first, as a change of that game.
        QCOMPARE(run({"ini", "set", "data/Cfg/basic.cfg", "S", "k", "1"}).code, 0);
        QCOMPARE(run({"backups", "list"}).out.count('\n'), 1);
        // And under the game's lock: another writer holding it keeps it out.
        const auto held = GameLock::take(StorageFolders(data()).locks(), {game()}, "another");
        QVERIFY(held);
        const QByteArray cfg = Fixtures::readFile(game() + "/data/Cfg/basic.cfg");
        const Run busy = run({"ini", "set", "data/Cfg/basic.cfg", "S", "k", "2"});
        QCOMPARE(busy.code, 1);
        QVERIFY2(busy.err.contains("另一个修改器正在修改"), busy.err.constData());
        QCOMPARE(Fixtures::readFile(game() + "/data/Cfg/basic.cfg"), cfg);
    }

    // A journal not wholly in the program's own form is never carried out:
    // it is set aside with a message, once.
    void anUntrustedJournalIsSetAside_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("target"); // must keep its bytes
        QTest::addColumn<bool>("setAside");
        const qint64 dead = Fixtures::goneProcess();
        const QString file = QStringLiteral("%1-0.journal").arg(dead);
        const QString tag = QStringLiteral("%1-7").arg(dead);
        const QString zon = library() + "torpedo.zon";
        const QByteArray good = journalText({{tag, zon}});
        QTest::newRow("cut off") << file << good.chopped(4) << zon << true;
        QTest::newRow("cut in a line") << file << good.left(good.indexOf('\t') + 5) << zon << true;
        QTest::newRow("garbage") << file << QByteArray("\x01\x02rm -rf\n") << zon << true;
        QTest::newRow("a path with ..")
            << file << journalText({{tag, library() + "../Library/torpedo.zon"}}) << zon << true;
        QTest::newRow("a backslash") << file << journalText({{tag, game() + "/data\\Library\\torpedo.zon"}}) << zon
                                     << true;
        QTest::newRow("a relative path") << file << journalText({{tag, "data/Library/torpedo.zon"}}) << zon << true;
        QTest::newRow("another program's temporary file") << file << journalText({{"evil", zon}}) << zon << true;
        QTest::newRow("a folder") << file << journalText({{"-", library().chopped(1)}}) << zon << true;
        QTest::newRow("not named as a journal") << "notes.journal" << good << zon << true;
        const QByteArray line = tag.toLatin1() + '\t' + zon.toUtf8().toPercentEncoding("/");
        QTest::newRow("a new file's record cut short")
            << file << "saltmere-journal 3\n" + line + "\t7\t" + QByteArray(39, 'a') + "\nend\n" << zon << true;
        QTest::newRow("a new file without its record")
            << file << "saltmere-journal 3\n" + line + "\nend\n" << zon << true;
        QTest::newRow("a record of a negative size")
            << file << "saltmere-journal 3\n" + line + "\t-1\t" + QByteArray(40, 'a') + "\nend\n" << zon << true;
        QTest::newRow("outside the folders")
            << file << journalText({{tag, m_dir.filePath("elsewhere/torpedo.zon")}})
            << m_dir.filePath("elsewhere/torpedo.zon") << false;
#ifndef _WIN32
        QTest::newRow("a link") << file << journalText({{tag, library() + "link.zon"}})
                                << m_dir.filePath("elsewhere/torpedo.zon") << true;
#endif
    }

    void anUntrustedJournalIsSetAside()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, text);
        QFETCH(QString, target);
        QFETCH(bool, setAside);
        fresh();
        const QString elsewhere = m_dir.filePath("elsewhere/torpedo.zon");
        QVERIFY(Fixtures::writeFile(elsewhere, "the player's own"));
#ifndef _WIN32
        QVERIFY(QFile::link(elsewhere, library() + "link.zon"));
#endif
        // A new file beside each possible target, as the journal's writer
        // would have left it.
        const QString tag = QString::fromUtf8(text).section(u'\t', 0, 0).section(u'\n', -1);
        for (const QString &t : {library() + "torpedo.zon", elsewhere, library() + "link.zon"})
            QVERIFY(Fixtures::writeFile(QFileInfo(t).path() + "/." + QFileInfo(t).fileName() + ".saltmere-" + tag,
                                        "hostile"));
        const QByteArray kept = Fixtures::readFile(target);
        const QByteArray zon = Fixtures::readFile(library() + "torpedo.zon");
        QVERIFY(Fixtures::writeFile(journal() + "/" + name, text));

        const Run first = recover();
        QCOMPARE(first.code, 0);
        QCOMPARE(Fixtures::readFile(target), kept);
        QCOMPARE(Fixtures::readFile(library() + "torpedo.zon"), zon);
        QCOMPARE(Fixtures::readFile(elsewhere), QByteArray("the player's own"));
        QCOMPARE(QFileInfo::exists(journal() + "/" + name), !setAside);
        QCOMPARE(QFileInfo::exists(journal() + "/rejected/" + name), setAside);
        if (setAside)
            QVERIFY2(first.err.contains(name.toUtf8()), first.err.constData());
        // Not tried again.
        const Run second = recover();
        QCOMPARE(second.code, 0);
        QVERIFY2(!second.err.contains(name.toUtf8()), second.err.constData());
        QCOMPARE(Fixtures::readFile(target), kept);
        QCOMPARE(Fixtures::readFile(elsewhere), QByteArray("the player's own"));
    }
};

QTEST_GUILESS_MAIN(TestStorage)
#include "test_storage.moc"
