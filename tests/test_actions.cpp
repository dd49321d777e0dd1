// The editor's actions without a window, and the script commands that run
// them. This program links no widgets.
#include "actions/backups.h"
#include "actions/basecfg.h"
#include "actions/career.h"
#include "actions/gameedit.h"
#include "actions/gamefiles.h"
#include "actions/replacements.h"
#include "demo/demodata.h"
#include "storage/fileio.h"
#include "storage/gamelock.h"
#include "support/fixtures.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run {
    int code = -1;
    QByteArray out, err;
};
} // namespace

class TestActions : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Chinese folder names: every command below takes them on its command line.
    QString game() const { return m_dir.filePath("潜艇游戏"); }
    QString careers() const { return m_dir.filePath("我的生涯"); }
    QString backupRoot() const { return m_dir.filePath("backups"); }
    BackupStore store(const QDateTime &start = QDateTime::currentDateTime()) const
    {
        return BackupStore(game(), careers() + "/", backupRoot(), start);
    }
    GameEdit edit() const { return GameEdit(ProfileSession(game(), *CodePage::byName("GBK"))); }

    void start(QProcess &p, const QStringList &args, const QString &fault = QString()) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!fault.isEmpty())
            env.insert("SALTMERE_FAULT", fault);
        env.insert("SALTMERE_DATA_DIR", m_dir.filePath("data")); // backups, journals and locks of this test's own
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(game());
        p.start(QStringLiteral(SALTMERE_EDIT), args);
    }
    // The locks folder the commands above use.
    QString locks() const { return m_dir.filePath("data/locks"); }

    Run run(const QStringList &args, const QString &fault = QString()) const
    {
        QProcess p;
        start(p, args, fault);
        Run r;
        if (!Fixtures::finishes(p)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.code = p.exitCode();
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }

private slots:
    void init()
    {
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        QCOMPARE(DemoData::writeGameFolder(game(), careers()), QString());
    }

    void reserveCountFillsAndEmptiesSlots()
    {
        using namespace GameFiles::Torpedo;
        GameEdit e = edit();
        QVERIFY(Loadout::setCount(e, 3, 0, Reserve, "2", 2));
        QVERIFY(e.end());
        GameEdit after = edit();
        QCOMPARE(Loadout::count(after, 3, Reserve), QString("2"));
        QVERIFY(!Loadout::slotType(after, 3, 0, Reserve, 0).isEmpty());
        QVERIFY(!Loadout::slotType(after, 3, 0, Reserve, 1).isEmpty());
        for (int s = 2; s <= maxReserveSlot; ++s)
            QVERIFY2(Loadout::slotType(after, 3, 0, Reserve, s).isEmpty(), qPrintable(QString::number(s)));
    }

    // A failed write stops the action: nothing of it reaches the disk, and
    // the caller is told once.
    void failureStopsTheActionAndIsToldOnce()
    {
        const auto before = Fixtures::snapshot(game());
        QFile::remove(game() + "/UboatD.dat");
        GameEdit e = edit();
        int told = 0;
        e.onFailure = [&](const Failure &f) {
            ++told;
            QCOMPARE(f.kind, Failure::Kind::Read);
            QVERIFY(f.message().contains("UboatD.dat"));
        };
        QVERIFY(FatigueSwitch::switchOff(e));
        QVERIFY(!Replacements::apply(e, GameFiles::Packs::ArmourRaise, 0));
        QVERIFY(!FatigueSwitch::restoreDefault(e));
        QVERIFY(!e.end());
        QCOMPARE(told, 1);
        auto after = Fixtures::snapshot(game());
        QCOMPARE(after.size(), before.size() - 1);
        after.insert("UboatD.dat", before.value("UboatD.dat"));
        QCOMPARE(after, before);
    }

    void commands_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("changed"); // files that change, relative to the game folder
        QTest::addColumn<QByteArray>("out");
        const QString cfg = "data/Cfg/basic.cfg";
        QTest::newRow("fatigue off") << QStringList{"fatigue", "off"} << 0 << QStringList{cfg} << QByteArray();
        QTest::newRow("fatigue status") << QStringList{"fatigue", "status"} << 0 << QStringList{} << QByteArray("on\n");
        QTest::newRow("armour raise") << QStringList{"replace", "armour", "raise", "viic"} << 0
                                      << QStringList{"data/Submarine/NSS_Uboat7c/NSS_Uboat7c.zon"} << QByteArray();
        QTest::newRow("speed raise") << QStringList{"replace", "speed", "raise", "XXI"} << 0
                                       << QStringList{"data/Submarine/NSS_Uboat21/NSS_Uboat21.sim"} << QByteArray();
        QTest::newRow("torpedo raise") << QStringList{"replace", "torpedo", "raise"} << 0
                                       << QStringList{"data/Library/torpedo.sim", "data/Library/torpedo.zon"}
                                       << QByteArray();
        QTest::newRow("no such boat") << QStringList{"replace", "armour", "raise", "VIIZ"} << 2 << QStringList{}
                                      << QByteArray();
        QTest::newRow("unknown verb") << QStringList{"fatigue", "sideways"} << 2 << QStringList{} << QByteArray();
        QTest::newRow("bad option") << QStringList{"fatigue", "off", "--fast"} << 2 << QStringList{} << QByteArray();
        QTest::newRow("bad mode") << QStringList{"crew", "invincible", "x", "1", "--mode", "2"} << 2 << QStringList{}
                                  << QByteArray();
        QTest::newRow("bad code page") << QStringList{"fatigue", "off", "--codepage", "UTF-7"} << 2 << QStringList{}
                                       << QByteArray();
        QTest::newRow("not a game folder") << QStringList{"fatigue", "off", "--game-dir", "data"} << 1
                                           << QStringList{} << QByteArray();
    }

    void commands()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QStringList, changed);
        QFETCH(QByteArray, out);
        const auto before = Fixtures::snapshot(game());
        const Run r = run(args);
        QCOMPARE(r.code, code);
        if (!out.isEmpty())
            QCOMPARE(r.out, out);
        if (code == 2)
            QVERIFY(r.err.contains("usage") || r.err.contains("代码页"));
        const auto after = Fixtures::snapshot(game());
        QStringList differ;
        for (auto it = after.begin(); it != after.end(); ++it)
            if (before.value(it.key()) != it.value())
                differ << it.key();
        QCOMPARE(differ, changed);
    }

    void fatigueRoundTrip()
    {
        QCOMPARE(run({"fatigue", "off"}).code, 0);
        QCOMPARE(run({"fatigue", "status"}).out, QByteArray("off\n"));
        QCOMPARE(run({"fatigue", "on"}).code, 0);
        QCOMPARE(run({"fatigue", "status"}).out, QByteArray("on\n"));
    }

    void restoreDefaultFromThePack()
    {
        const QString cfg = game() + "/data/Cfg/basic.cfg";
        const QByteArray original = Fixtures::readFile(cfg);
        QCOMPARE(run({"fatigue", "off"}).code, 0);
        QVERIFY(Fixtures::readFile(cfg) != original);
        QCOMPARE(run({"restore-default"}).code, 0);
        QCOMPARE(Fixtures::readFile(cfg), original);
    }

    void aShortPackChangesNothing()
    {
        Fixtures::writeFile(game() + "/bakset1.dat", "short");
        const auto before = Fixtures::snapshot(game());
        const Run r = run({"replace", "torpedo", "raise"});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains("bakset1.dat"));
        QCOMPARE(Fixtures::snapshot(game()), before);
    }

    void crewInvincibleAndRestore()
    {
        const QString career = QStringLiteral("王海");
        const QString crew = careers() + "/" + career + "/Crew_Career_0.cfg";
        const QByteArray original = Fixtures::readFile(crew);
        const QStringList where{"--careers-dir", careers()};
        QCOMPARE(run(QStringList{"crew", "invincible", career, "1"} + where).code, 0);
        QVERIFY(Fixtures::readFile(crew).contains("HitPoints=999999"));
        QCOMPARE(Fixtures::readFile(careers() + "/" + career + "/Crew_Career_0.caa"), original);
        QCOMPARE(run(QStringList{"crew", "restore", career, "1"} + where).code, 0);
        QCOMPARE(Fixtures::readFile(crew), original);
        const Run none = run(QStringList{"crew", "restore", career, "2"} + where);
        QCOMPARE(none.code, 1);
        QVERIFY(none.err.contains("Crew_Career_1.caa"));
    }

    // One writer at a time: while another writer holds the game's lock (or
    // the careers'), a command says that it waits and touches nothing; once
    // the other lets go it makes its change, and when the other holds on past
    // the wait it gives up with exit 1, naming the folder and who holds it.
    void aSecondWriterWaitsForTheFirst_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("careersLock"); // the careers' lock is held, else the game's
        QTest::addColumn<QStringList>("changed"); // below the test's folder
        const QStringList torpedo{"潜艇游戏/data/Library/torpedo.zon", "潜艇游戏/data/Library/torpedo.sim"};
        const QStringList cfg{"潜艇游戏/data/Cfg/basic.cfg"};
        QTest::newRow("replace torpedo raise") << QStringList{"replace", "torpedo", "raise"} << false << torpedo;
        QTest::newRow("fatigue off") << QStringList{"fatigue", "off"} << false << cfg;
        QTest::newRow("restore-default") << QStringList{"restore-default"} << false << cfg;
        QTest::newRow("crew invincible")
            << QStringList{"crew", "invincible", "王海", "1", "--careers-dir", careers()} << true
            << QStringList{"我的生涯/王海/Crew_Career_0.cfg"};
    }

    void aSecondWriterWaitsForTheFirst()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, careersLock);
        QFETCH(QStringList, changed);
        const QString held = careersLock ? careers() : game();
        for (const bool letGo : {true, false}) {
            init();
            // The default restored over a changed file: a change to see.
            if (args == QStringList{"restore-default"})
                QCOMPARE(run({"fatigue", "off"}).code, 0);
            const auto before = Fixtures::snapshot(m_dir.path());
            auto outside = [&](QMap<QString, QByteArray> files) {
                // The program's own folder (backups, locks) is not the player's.
                for (auto it = files.begin(); it != files.end();)
                    it = it.key().startsWith("data/") ? files.erase(it) : std::next(it);
                return files;
            };
            GameLock::Refusal refusal;
            auto lock = GameLock::take(locks(), {held}, "测试中的另一个修改器", &refusal);
            QVERIFY(lock);
            QProcess p;
            p.setReadChannel(QProcess::StandardError);
            start(p, args);
            QByteArray err;
            const QByteArray waits = QStringLiteral("等它完成").toUtf8();
            const QDeadlineTimer deadline(60000);
            while (!err.contains(waits) && p.state() != QProcess::NotRunning && !deadline.hasExpired()) {
                p.waitForReadyRead(1000);
                err += p.readAllStandardError();
            }
            QVERIFY2(err.contains(waits), err.constData());
            QCOMPARE(outside(Fixtures::snapshot(m_dir.path())), outside(before));
            if (letGo)
                lock->release();
            QVERIFY(Fixtures::finishes(p));
            err += p.readAllStandardError();
            const auto after = outside(Fixtures::snapshot(m_dir.path()));
            if (letGo) {
                QCOMPARE(p.exitCode(), 0);
                for (const QString &file : changed)
                    QVERIFY2(after.value(file) != before.value(file), qPrintable(file));
                continue;
            }
            QCOMPARE(p.exitCode(), 1);
            const QString message = QString::fromUtf8(err);
            QVERIFY2(message.contains("另一个修改器正在修改 " + QDir::toNativeSeparators(held)), err.constData());
            QVERIFY2(message.contains(QStringLiteral("进程 %1").arg(QCoreApplication::applicationPid())), err.constData());
            QVERIFY2(message.contains("测试中的另一个修改器"), err.constData());
            QCOMPARE(after, outside(before));
        }
    }

    // Two changes of one game started together: the one that comes second
    // waits for the first, so the torpedo pair is never left half raised and
    // a default restore that says it was done is not lost to a save that had
    // read the file before it. (Before the lock both exited 0 with a mixed
    // pair, or the restore lost, in some rounds.)
    void racingChangesStayWhole_data()
    {
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        QTest::newRow("torpedo raise and restore") << QStringList{"replace", "torpedo", "raise"}
                                                   << QStringList{"replace", "torpedo", "restore"};
        QTest::newRow("default restore and fatigue off") << QStringList{"restore-default"}
                                                         << QStringList{"fatigue", "off"};
    }

    void racingChangesStayWhole()
    {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        const QString library = game() + "/data/Library/";
        const QString cfg = "data/Cfg/basic.cfg";
        const QByteArray zon = Fixtures::readFile(library + "torpedo.zon");
        const QByteArray sim = Fixtures::readFile(library + "torpedo.sim");
        QCOMPARE(run({"replace", "torpedo", "raise"}).code, 0);
        const QByteArray raisedZon = Fixtures::readFile(library + "torpedo.zon");
        const QByteArray raisedSim = Fixtures::readFile(library + "torpedo.sim");
        for (int round = 1; round <= 20; ++round) {
            // A line the default does not hold: gone after every default restore.
            QCOMPARE(run({"ini", "set", cfg, "Marker", "m", "1"}).code, 0);
            QProcess a, b;
            start(a, first);
            start(b, second);
            QVERIFY(Fixtures::finishes(a) && Fixtures::finishes(b));
            for (QProcess *p : {&a, &b}) {
                // Only a machine too busy to finish one change in the wait
                // makes the second give up, and then it says so.
                const QByteArray err = p->readAllStandardError();
                QVERIFY2(p->exitCode() == 0 || (p->exitCode() == 1 && err.contains("另一个修改器正在修改")),
                         err.constData());
            }
            const QByteArray nowZon = Fixtures::readFile(library + "torpedo.zon");
            const QByteArray nowSim = Fixtures::readFile(library + "torpedo.sim");
            QVERIFY2((nowZon == zon && nowSim == sim) || (nowZon == raisedZon && nowSim == raisedSim),
                     qPrintable(QString("round %1: a mixed torpedo pair").arg(round)));
            if (first == QStringList{"restore-default"} && a.exitCode() == 0)
                QVERIFY2(!Fixtures::readFile(game() + "/" + cfg).contains("Marker"),
                         qPrintable(QString("round %1: the default restore was lost").arg(round)));
        }
    }

    // A file that another program keeps locked past the wait: the command
    // ends with exit 1, naming the file, and nothing changed; before, it
    // waited for ever. A whole-file replacement takes the same lock as a
    // save of one value, so that the two never interleave.
    void aFileLockedByAnotherProgramIsNotWaitedForEver_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("locked"); // below the game's folder
        QTest::newRow("fatigue off") << QStringList{"fatigue", "off"} << "data/Cfg/basic.cfg";
        QTest::newRow("ini set") << QStringList{"ini", "set", "data/Cfg/basic.cfg", "S", "k", "1"}
                                 << "data/Cfg/basic.cfg";
        QTest::newRow("replace torpedo raise") << QStringList{"replace", "torpedo", "raise"}
                                               << "data/Library/torpedo.sim";
        QTest::newRow("restore-default") << QStringList{"restore-default"} << "data/Cfg/basic.cfg";
    }

    void aFileLockedByAnotherProgramIsNotWaitedForEver()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, locked);
        if (args == QStringList{"restore-default"})
            QCOMPARE(run({"fatigue", "off"}).code, 0);
        const auto before = Fixtures::snapshot(game());
        // On Windows the lock is kept in the program's data folder: the
        // commands' own here.
        const QByteArray data = qgetenv("SALTMERE_DATA_DIR");
        qputenv("SALTMERE_DATA_DIR", m_dir.filePath("data").toLocal8Bit());
        FileLock lock;
        QString why;
        const bool held = readAndLock(game() + "/" + locked, 1 << 24, &why, &lock).has_value();
        qputenv("SALTMERE_DATA_DIR", data);
        QVERIFY2(held, qPrintable(why));
        const Run r = run(args);
        QCOMPARE(r.code, 1);
        const QString err = QString::fromUtf8(r.err);
        QVERIFY2(err.contains("文件被另一个程序锁定：" + QDir::toNativeSeparators(game() + "/" + locked)), r.err.constData());
        QCOMPARE(Fixtures::snapshot(game()), before);
    }

    // A kill at each step of a change of two files: after the next start both
    // files are old or both new, and no temporary file is left.
    void killAtEachStepOfATwoFileChange_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("landed");
        QTest::newRow("before the journal") << 0 << false;
        QTest::newRow("before the first rename") << 1 << true;
        QTest::newRow("between the renames") << 2 << true;
        QTest::newRow("before the journal goes") << 3 << true;
    }

    void killAtEachStepOfATwoFileChange()
    {
        QFETCH(int, step);
        QFETCH(bool, landed);
        const QString library = game() + "/data/Library/";
        const QByteArray zon = Fixtures::readFile(library + "torpedo.zon");
        const QByteArray sim = Fixtures::readFile(library + "torpedo.sim");
        const QByteArray pack = Fixtures::readFile(game() + "/bakset1.dat");
        const QByteArray newZon = pack.left(PackLayout::torpedoPower[0].size());
        const QByteArray newSim = pack.mid(PackLayout::torpedoPower[1].offset, PackLayout::torpedoPower[1].size());
        QVERIFY(newZon != zon && newSim != sim);

        const Run killed = run({"replace", "torpedo", "raise"}, QStringLiteral("crash:%1").arg(step));
        QCOMPARE(killed.code, 86);
        QVERIFY(!QDir(library).entryList({".*saltmere*"}, QDir::Files | QDir::Hidden).isEmpty() || step == 3);

        QCOMPARE(run({"fatigue", "status"}).code, 0); // any start
        QCOMPARE(Fixtures::readFile(library + "torpedo.zon"), landed ? newZon : zon);
        QCOMPARE(Fixtures::readFile(library + "torpedo.sim"), landed ? newSim : sim);
        QCOMPARE(QDir(library).entryList({".*saltmere*"}, QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(QDir(m_dir.filePath("data/journal")).entryList(QDir::Files), QStringList());
    }

    // Recovery at a start runs under the game's lock: a torn change is not
    // finished behind the back of a writer that holds the game (the command
    // gives up, naming it), and is finished once that writer lets go.
    void recoveryWaitsForTheWriterThatHoldsTheGame()
    {
        const QString library = game() + "/data/Library/";
        const QByteArray zon = Fixtures::readFile(library + "torpedo.zon");
        const QByteArray sim = Fixtures::readFile(library + "torpedo.sim");
        QCOMPARE(run({"replace", "torpedo", "raise"}, "crash:2").code, 86); // between the renames
        const auto torn = Fixtures::snapshot(game());
        QVERIFY(torn.value("data/Library/torpedo.zon") != zon);
        QCOMPARE(torn.value("data/Library/torpedo.sim"), sim);
        GameLock::Refusal refusal;
        auto lock = GameLock::take(locks(), {game()}, "测试中的另一个修改器", &refusal);
        QVERIFY(lock);
        const Run held = run({"fatigue", "status"});
        QCOMPARE(held.code, 1);
        QVERIFY2(QString::fromUtf8(held.err).contains("另一个修改器正在修改 " + QDir::toNativeSeparators(game())),
                 held.err.constData());
        QCOMPARE(Fixtures::snapshot(game()), torn);
        QCOMPARE(QDir(m_dir.filePath("data/journal")).entryList(QDir::Files).size(), 1);
        lock->release();
        QCOMPARE(run({"fatigue", "status"}).code, 0);
        QVERIFY(Fixtures::readFile(library + "torpedo.zon") != zon);
        QVERIFY(Fixtures::readFile(library + "torpedo.sim") != sim);
        QCOMPARE(QDir(m_dir.filePath("data/journal")).entryList(QDir::Files), QStringList());
    }

    // A rename that fails midway puts back what had been replaced, at once.
    void aFailedRenameUndoesTheChange()
    {
        const QString library = game() + "/data/Library/";
        const auto before = Fixtures::snapshot(game());
        const Run r = run({"replace", "torpedo", "raise"}, "fail:2");
        QCOMPARE(r.code, 1);
        QVERIFY2(QString::fromUtf8(r.err).contains("torpedo.sim"), r.err.constData());
        QCOMPARE(Fixtures::snapshot(game()), before);
    }

    // The temporary file of a save whose writer died is removed at the next
    // start; one whose writer still runs is not.
    void staleTemporaryFilesGo()
    {
        QProcess gone;
        gone.start(QStringLiteral(SALTMERE_EDIT), {"--version"});
        const qint64 pid = gone.processId();
        QVERIFY(Fixtures::finishes(gone));
        const QString folder = game() + "/data/Cfg/";
        const QString stale = folder + QStringLiteral(".basic.cfg.saltmere-%1-0").arg(pid);
        const QString alive = folder + QStringLiteral(".basic.cfg.saltmere-%1-0").arg(QCoreApplication::applicationPid());
        const QString players = folder + ".basic.cfg.saltmere-notes";
        for (const QString &f : {stale, alive, players})
            QVERIFY(Fixtures::writeFile(f, "half a file"));
        QCOMPARE(run({"fatigue", "status"}).code, 0);
        QVERIFY(!QFileInfo::exists(stale));
        QVERIFY(QFileInfo::exists(alive));
        QVERIFY(QFileInfo::exists(players));
    }

    // The first change of a file in a run keeps it as it was; later changes
    // of it in that run add nothing.
    void aChangeKeepsTheOriginalOncePerRun()
    {
        const QByteArray original = Fixtures::readFile(game() + "/data/Cfg/basic.cfg");
        BackupStore backups = store();
        for (int click = 0; click < 3; ++click) {
            GameEdit e = edit();
            e.setBackups(&backups);
            QVERIFY(click % 2 ? FatigueSwitch::restoreDefault(e) : FatigueSwitch::switchOff(e));
            QVERIFY(e.end());
        }
        const QList<BackupStore::Run> runs = backups.runs();
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs[0].files.size(), 1);
        QCOMPARE(runs[0].files[0].label(), QString("game:data/Cfg/basic.cfg"));
        QCOMPARE(Fixtures::readFile(runs[0].files[0].copy), original);
        QVERIFY(!backups.folder().startsWith(game()));
    }

    // A file the change made is restored as absent; the restore is one
    // change, and kept itself so that it can be taken back.
    void restoreOfAWholeRunAndItsUndo()
    {
        const QString dir = careers() + "/王海/";
        const QByteArray crew = Fixtures::readFile(dir + "Crew_Career_0.cfg");
        BackupStore backups = store(QDateTime::currentDateTime().addSecs(-60));
        {
            GameEdit e = edit();
            e.setBackups(&backups);
            QVERIFY(Crew::makeInvincible(e, careers() + "/王海", 0, 0));
            QVERIFY(e.end());
        }
        const QByteArray invincible = Fixtures::readFile(dir + "Crew_Career_0.cfg");
        const BackupStore::Run run = backups.runs().value(0);
        QCOMPARE(run.files.size(), 2);
        {
            GameEdit e = edit();
            e.setBackups(&backups);
            QVERIFY(Backups::restore(e, backups, run.files));
            QVERIFY(e.end());
        }
        QCOMPARE(Fixtures::readFile(dir + "Crew_Career_0.cfg"), crew);
        QVERIFY(!QFileInfo::exists(dir + "Crew_Career_0.caa"));
        // The restore's own backup, newest first, takes it back.
        const QList<BackupStore::Run> runs = backups.runs();
        QCOMPARE(runs.size(), 2);
        GameEdit e = edit();
        e.setBackups(&backups);
        QVERIFY(Backups::restore(e, backups, runs[0].files));
        QVERIFY(e.end());
        QCOMPARE(Fixtures::readFile(dir + "Crew_Career_0.cfg"), invincible);
        QCOMPARE(Fixtures::readFile(dir + "Crew_Career_0.caa"), crew);
    }

    // When the copy cannot be made, the change is not made.
    void aBackupThatCannotBeWrittenStopsTheChange()
    {
        QVERIFY(Fixtures::writeFile(backupRoot(), "a file where the folder should be"));
        const auto before = Fixtures::snapshot(game());
        BackupStore backups = store();
        GameEdit e = edit();
        e.setBackups(&backups);
        std::optional<Failure> told;
        e.onFailure = [&](const Failure &f) { told = f; };
        FatigueSwitch::switchOff(e);
        QVERIFY(!e.end());
        QVERIFY(told);
        QCOMPARE(told->kind, Failure::Kind::Backup);
        QVERIFY2(told->message().contains("basic.cfg"), qPrintable(told->message()));
        QCOMPARE(Fixtures::snapshot(game()), before);
        QVERIFY(!Replacements::apply(e, GameFiles::Packs::TorpedoRaise));
        QCOMPARE(Fixtures::snapshot(game()), before);
    }

    // Every file is read and checked first, and all are put back or none.
    void restoreIsAllOrNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("a copy cut short") << "cut";
        QTest::newRow("a copy missing") << "missing";
        QTest::newRow("the second rename fails") << "fail:2";
    }

    void restoreIsAllOrNothing()
    {
        QFETCH(QString, fault);
        BackupStore backups = store(QDateTime::currentDateTime().addSecs(-60));
        {
            GameEdit e = edit();
            e.setBackups(&backups);
            QVERIFY(Replacements::apply(e, GameFiles::Packs::TorpedoRaise));
            QVERIFY(e.end());
        }
        const BackupStore::Run run = backups.runs().value(0);
        QCOMPARE(run.files.size(), 2);
        if (fault == "cut")
            QVERIFY(Fixtures::writeFile(run.files[1].copy, Fixtures::readFile(run.files[1].copy).left(10)));
        else if (fault == "missing")
            QVERIFY(QFile::remove(run.files[1].copy));
        const auto before = Fixtures::snapshot(game());
        if (fault.startsWith("fail"))
            qputenv("SALTMERE_FAULT", fault.toLatin1());
        GameEdit e = edit();
        e.setBackups(&backups);
        const bool restored = Backups::restore(e, backups, run.files);
        qunsetenv("SALTMERE_FAULT");
        QVERIFY(!restored);
        QVERIFY(!e.end());
        QCOMPARE(Fixtures::snapshot(game()), before);
    }

    void retentionKeepsTheNewest30()
    {
        const QDateTime first = QDateTime::currentDateTime().addDays(-1);
        for (int run = 0; run < 32; ++run) {
            BackupStore backups = store(first.addSecs(run));
            GameEdit e = edit();
            e.setBackups(&backups);
            QVERIFY(run % 2 ? FatigueSwitch::restoreDefault(e) : FatigueSwitch::switchOff(e));
            QVERIFY(e.end());
        }
        BackupStore backups = store();
        const QList<BackupStore::Run> runs = backups.runs();
        QCOMPARE(runs.size(), BackupStore::keepRuns);
        QCOMPARE(runs.first().name, first.addSecs(31).toString("yyyy-MM-dd HH-mm-ss"));
        QCOMPARE(runs.last().name, first.addSecs(2).toString("yyyy-MM-dd HH-mm-ss"));
        // A run that changes nothing leaves nothing.
        GameEdit e = edit();
        e.setBackups(&backups);
        QVERIFY(!FatigueSwitch::isOff(e).value_or(true));
        QVERIFY(e.end());
        QCOMPARE(backups.runs().size(), BackupStore::keepRuns);
    }

    // A file is the same bytes whichever system's program changed it: the
    // digests were taken from the Linux program on the same demo folder.
    void sameBytesOnEverySystem()
    {
        auto sha1 = [](const QString &path) {
            return QCryptographicHash::hash(Fixtures::readFile(path), QCryptographicHash::Sha1).toHex();
        };
        const QString cfg = game() + "/data/Cfg/basic.cfg";
        QCOMPARE(sha1(cfg), QByteArray("16bf5640d9a315b2c8d1eed1ab53403b579e8db7"));
        QCOMPARE(run({"fatigue", "off"}).code, 0);
        QCOMPARE(sha1(cfg), QByteArray("8204c4282d0931ada32237e46efee3cca202837c"));
        // Chinese names and values through the command line and the code page.
        QCOMPARE(run({"ini", "set", "data/Cfg/basic.cfg", "潜艇 新", "名字", "第一型 T III"}).code, 0);
        QCOMPARE(sha1(cfg), QByteArray("70e14115b4d3bb47f936993e037fc2f6183d711c"));
        QCOMPARE(run({"crew", "invincible", "王海", "2", "--careers-dir", careers()}).code, 0);
        QCOMPARE(sha1(careers() + "/王海/Crew_Career_1.cfg"), QByteArray("c0ec1f9c6b0ec85818820d8046b4ded457ee2adb"));
    }

    // The command line keeps backups as the window does, lists and restores.
    void backupsFromTheCommandLine()
    {
        const QString cfg = game() + "/data/Cfg/basic.cfg";
        const QByteArray original = Fixtures::readFile(cfg);
        QCOMPARE(run({"fatigue", "off"}).code, 0);
        const Run list = run({"backups", "list"});
        QCOMPARE(list.code, 0);
        const QList<QByteArray> lines = list.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 1);
        const QString name = QString::fromUtf8(lines[0].split('\t')[0]);
        QCOMPARE(lines[0].split('\t')[1], QByteArray("1"));
        QCOMPARE(run({"backups", "list", name}).out,
                 "game:data/Cfg/basic.cfg\t" + QByteArray::number(original.size()) + "\n");
        QCOMPARE(run({"backups", "restore", name, "game:data/Cfg/nothing.cfg"}).code, 1);
        QCOMPARE(run({"backups", "restore", "1999-01-01 00-00-00"}).code, 1);
        QCOMPARE(run({"backups", "restore", "../../etc"}).code, 1);
        QCOMPARE(run({"backups", "restore", name, "game:data/Cfg/basic.cfg"}).code, 0);
        QCOMPARE(Fixtures::readFile(cfg), original);
    }
};

QTEST_GUILESS_MAIN(TestActions)
#include "test_actions.moc"
