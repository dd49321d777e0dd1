// The editor's actions without a window, and the script commands that run
// them. This program links no widgets.
#include "actions/basecfg.h"
#include "actions/career.h"
#include "actions/gameedit.h"
#include "actions/gamefiles.h"
#include "actions/replacements.h"
#include "demo/demodata.h"
#include "support/fixtures.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Every file under a folder with a digest of its bytes.
QMap<QString, QByteArray> snapshot(const QString &dir)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(dir).relativeFilePath(path),
                     QCryptographicHash::hash(Fixtures::readFile(path), QCryptographicHash::Sha1));
    }
    return files;
}

struct Run {
    int code = -1;
    QByteArray out, err;
};
} // namespace

class TestActions : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString game() const { return m_dir.filePath("game"); }
    QString careers() const { return m_dir.filePath("careers"); }
    GameEdit edit() const { return GameEdit(ProfileSession(game(), *CodePage::byName("GBK"))); }

    Run run(const QStringList &args, const QString &fault = QString()) const
    {
        QProcess p;
        if (!fault.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("SALTMERE_FAULT", fault);
            p.setProcessEnvironment(env);
        }
        p.setWorkingDirectory(game());
        p.start(QStringLiteral(SALTMERE_EDIT), args);
        Run r;
        if (!p.waitForFinished(20000)) {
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
        const auto before = snapshot(game());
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
        auto after = snapshot(game());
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
        const auto before = snapshot(game());
        const Run r = run(args);
        QCOMPARE(r.code, code);
        if (!out.isEmpty())
            QCOMPARE(r.out, out);
        if (code == 2)
            QVERIFY(r.err.contains("usage") || r.err.contains("代码页"));
        const auto after = snapshot(game());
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
        const auto before = snapshot(game());
        const Run r = run({"replace", "torpedo", "raise"});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains("bakset1.dat"));
        QCOMPARE(snapshot(game()), before);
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
        QCOMPARE(QDir(QDir::homePath() + "/.local/share/Saltmere/saltmere-edit/journal").entryList(QDir::Files),
                 QStringList());
    }

    // A rename that fails midway puts back what had been replaced, at once.
    void aFailedRenameUndoesTheChange()
    {
        const QString library = game() + "/data/Library/";
        const auto before = snapshot(game());
        const Run r = run({"replace", "torpedo", "raise"}, "fail:2");
        QCOMPARE(r.code, 1);
        QVERIFY2(QString::fromUtf8(r.err).contains("torpedo.sim"), r.err.constData());
        QCOMPARE(snapshot(game()), before);
    }

    // The temporary file of a save whose writer died is removed at the next
    // start; one whose writer still runs is not.
    void staleTemporaryFilesGo()
    {
        QProcess gone;
        gone.start(QStringLiteral(SALTMERE_EDIT), {"--version"});
        const qint64 pid = gone.processId();
        QVERIFY(gone.waitForFinished());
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
};

QTEST_GUILESS_MAIN(TestActions)
#include "test_actions.moc"
