// The journal that makes a change of several files one change across a
// crash: a kill or a failure at each step of a change, a torn change and the
// writer that holds the game, the temporary files a dead writer left, and a
// journal left behind by a writer that ended. Through the script commands
// (the program built with the storage test hook for the faults) and one
// action of their own.
#include "actions/basecfg.h"
#include "actions/gameedit.h"
#include "demo/demodata.h"
#include "actions/recovery.h"
#include "replace/packlayout.h"
#include "storage/gamelock.h"
#include "storage/journal.h"
#include "storage/sysfile.h"
#include "support/gamefixture.h"

#include <QProcess>
#include <QtTest>

using Fixtures::Run;

class TestJournal : public QObject, public GameFixture {
    Q_OBJECT

private slots:
    void init() { QCOMPARE(makeGame(), QString()); }

    // A kill at each step of a change of two files: after the next start both
    // files are old or both new, and no temporary file is left.
    void killAtEachStepOfATwoFileChange_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("landed");
        QTest::newRow("before the journal") << "crash:1:open:/journal/" << false;
        QTest::newRow("before the first rename") << "crash:1:rename:" + game() + "/data/Library/" << true;
        QTest::newRow("between the renames") << "crash:2:rename:" + game() + "/data/Library/" << true;
        QTest::newRow("before the journal goes") << "crash:1:remove:/journal/" << true;
    }

    void killAtEachStepOfATwoFileChange()
    {
        QFETCH(QString, fault);
        QFETCH(bool, landed);
        const QString library = game() + "/data/Library/";
        const QByteArray zon = Fixtures::readFile(library + "torpedo.zon");
        const QByteArray sim = Fixtures::readFile(library + "torpedo.sim");
        const QByteArray pack = Fixtures::readFile(game() + "/bakset1.dat");
        const QByteArray newZon = pack.left(PackLayout::torpedoPower[0].size());
        const QByteArray newSim = pack.mid(PackLayout::torpedoPower[1].offset, PackLayout::torpedoPower[1].size());
        QVERIFY(newZon != zon && newSim != sim);

        const Run killed = run({"replace", "torpedo", "raise"}, fault);
        QCOMPARE(killed.code, 86);
        QVERIFY(!QDir(library).entryList({".*saltmere*"}, QDir::Files | QDir::Hidden).isEmpty() ||
                fault.contains("remove"));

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
        QCOMPARE(run({"replace", "torpedo", "raise"}, "crash:2:rename:" + game() + "/data/Library/").code, 86); // between the renames
        const auto torn = Fixtures::snapshot(game());
        QVERIFY(torn.value("data/Library/torpedo.zon") != zon);
        QCOMPARE(torn.value("data/Library/torpedo.sim"), sim);
        auto lock = GameLock::take(locks(), {game()}, "测试中的另一个修改器");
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
        const Run r = run({"replace", "torpedo", "raise"}, "fail:2:EIO:rename:" + game() + "/data/Library/");
        QCOMPARE(r.code, 1);
        QVERIFY2(QString::fromUtf8(r.err).contains("torpedo.sim"), r.err.constData());
        QCOMPARE(Fixtures::snapshot(game()), before);
    }

    // The temporary file of a save whose writer died is removed at the next
    // start; one whose writer still runs is not.
    void staleTemporaryFilesGo()
    {
        qint64 pid = 0;
        QVERIFY(Fixtures::endedProcess(&pid));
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

    // Only files are taken for a dead writer's temporaries: a folder named
    // so stays, and a link goes only when it leads to a file.
    void onlyFilesAreStaleTemporaries()
    {
        qint64 pid = 0;
        QVERIFY(Fixtures::endedProcess(&pid));
        const QString folder = game() + "/data/Cfg/";
        const auto named = [&](const char *target) {
            return folder + QStringLiteral(".%1.saltmere-%2-0").arg(QLatin1String(target)).arg(pid);
        };
        QVERIFY(QDir().mkpath(named("folder")));
        QVERIFY(Fixtures::writeFile(folder + "notes.txt", "the player's"));
#ifndef _WIN32
        QVERIFY(QFile::link(folder + "notes.txt", named("link")));
        QVERIFY(QFile::link(folder + "nothing.txt", named("broken")));
#endif
        QCOMPARE(run({"fatigue", "status"}).code, 0);
        QVERIFY(QFileInfo(named("folder")).isDir());
        QVERIFY(QFileInfo::exists(folder + "notes.txt"));
#ifndef _WIN32
        QVERIFY(!QFileInfo(named("link")).isSymLink());
        QVERIFY(QFileInfo(named("broken")).isSymLink());
        QFile::remove(named("broken"));
#endif
        QDir(named("folder")).removeRecursively();
        QFile::remove(folder + "notes.txt");
    }
    // A writer that ended after its journal was on disk leaves a change that
    // will be finished; the next writer of the game finishes it before it
    // reads anything, so that the journal is never carried out over that
    // writer's own change later.
    void aJournalLeftBehindIsFinishedBeforeTheNextChange_data()
    {
        QTest::addColumn<int>("renamed"); // how many of its renames the writer made before it ended
        QTest::newRow("before its first rename") << 0;
        QTest::newRow("between its renames") << 1;
    }

    void aJournalLeftBehindIsFinishedBeforeTheNextChange()
    {
        QFETCH(int, renamed);
        const QString cfg = game() + "/data/Cfg/basic.cfg";
        const QString sim = game() + "/data/Library/torpedo.sim";
        const QByteArray newCfg = Fixtures::readFile(cfg) + "; from the interrupted change\r\n";
        const QByteArray newSim = Fixtures::readFile(sim) + "interrupted";
        std::vector<Journal::Step> steps;
        for (const auto &[target, bytes] : {std::pair{cfg, newCfg}, std::pair{sim, newSim}}) {
            const QString temporary = Journal::temporaryFor(target);
            QVERIFY(Fixtures::writeFile(temporary, bytes));
            steps.push_back({temporary, target});
        }
        {
            const auto held = Journal::begin(folders(), steps);
            QVERIFY2(held, qPrintable(held ? QString() : reasonText(held.error())));
            for (int i = 0; i < renamed; ++i)
                QVERIFY(SysFile::replace(steps[size_t(i)].temporary, steps[size_t(i)].target).ok());
        } // its writer ends here: the journal's lock goes with it

        GameEdit e = edit();
        e.lockFolders({game(), careers()}, QStringLiteral("测试"));
        QVERIFY(FatigueSwitch::switchOff(e).ok());
        QVERIFY(e.end().ok());
        QCOMPARE(recoverInterruptedChanges(folders(), game(), careers(), VirtualStore()), QStringList()); // the next start

        QVERIFY(Fixtures::readFile(cfg).contains("; from the interrupted change"));
        QCOMPARE(Fixtures::readFile(sim), newSim);
        GameEdit after = edit();
        QCOMPARE(FatigueSwitch::isOff(after), std::optional<bool>(true));
        QCOMPARE(QDir(folders().journal()).entryList(QDir::Files), QStringList());
        QCOMPARE(QDir(game() + "/data/Cfg").entryList({".*saltmere*"}, QDir::Files | QDir::Hidden), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestJournal)
#include "test_journal.moc"
