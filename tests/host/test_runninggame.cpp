// The running game, found by the program a process runs (or, under Wine, the
// Windows program its command line names), never by what it merely has open
// or works in, never the editor or a copy of it; and what the commands do
// while it runs.
#include "actions/told.h"
#include "host/runninggame.h"
#include "support/fakegame.h"
#include "support/gamefixture.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestRunningGame : public QObject, public GameFixture {
    Q_OBJECT
public:
    // The game where a Wine prefix holds drive C:, for the command lines that
    // name it so.
    TestRunningGame() : GameFixture(QStringLiteral("drive_c/游戏"), QStringLiteral("careers")) {}

private:
    // The editor's own name, as a copy of it in the game folder carries it.
    static QString ownName() { return QFileInfo(QCoreApplication::applicationFilePath()).fileName(); }

#ifndef _WIN32
    // A process whose command line names `program` (as Wine names the
    // Windows program it runs), with `environment` added.
    static bool startNamed(QProcess &process, const QString &program, const QMap<QString, QString> &environment)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (auto it = environment.begin(); it != environment.end(); ++it)
            env.insert(it.key(), it.value());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("bash"), {"-c", "exec -a \"$0\" sleep 60", program});
        return process.waitForStarted() && FakeGame::runs(process, "sleep");
    }
#endif

private slots:
    void initTestCase() { QCOMPARE(makeGame(), QString()); }

    void noGameRunning() { QVERIFY(!RunningGame::find(game())); }

    // A window closed before its look-up answers: the answer is dropped, on
    // no object that is gone.
    void contextGoneBeforeTheAnswer()
    {
        int answers = 0;
        for (int i = 0; i < 20; ++i) {
            QObject context;
            RunningGame::findThen(game(), &context, [&](const std::optional<RunningGame::Process> &) { ++answers; });
        }
        QTest::qWait(50);
        QCOMPARE(answers, 0);
    }

    void found_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("found");
        QTest::newRow("its program in the game folder") << "program" << true;
        QTest::newRow("its program below it") << "program below" << true;
        QTest::newRow("working in the folder only") << "working folder" << false;
        QTest::newRow("a copy of the editor there") << "editor copy" << false;
#ifndef _WIN32
        // Qt's link on Windows is a shortcut file, not a folder.
        QTest::newRow("the folder reached through a link") << "link" << true;
        QTest::newRow("holding a file of it open") << "open file" << false;
        QTest::newRow("Wine: C: of its prefix") << "wine C:" << true;
        QTest::newRow("Wine: the default prefix") << "wine default prefix" << true;
        QTest::newRow("Wine: Z: is /") << "wine Z:" << true;
        QTest::newRow("Proton: a Linux path") << "proton" << true;
        QTest::newRow("Wine: a program elsewhere") << "wine elsewhere" << false;
        QTest::newRow("Wine: a copy of the editor") << "wine editor copy" << false;
#endif
    }

    void found()
    {
        QFETCH(QString, how);
        QFETCH(bool, found);
        QProcess process;
        QString dir = game();
        const QString root = m_dir.path();
        if (how == "program") {
            QVERIFY(FakeGame::start(process, game(), "Saltmere.exe"));
        } else if (how == "program below") {
            QVERIFY(FakeGame::start(process, game() + "/bin/x64", "Saltmere.exe"));
        } else if (how == "link") {
            dir = root + "/linked";
            QFile::remove(dir);
            QVERIFY(QFile::link(game(), dir));
            QVERIFY(FakeGame::start(process, game(), "Saltmere.exe"));
        } else if (how == "working folder") {
            QVERIFY(FakeGame::start(process, root + "/elsewhere", "Saltmere.exe", game()));
        } else if (how == "editor copy") {
            QVERIFY(FakeGame::start(process, game(), ownName()));
        }
#ifndef _WIN32
        const QString prefix = root + "/prefix";
        QDir().mkpath(prefix + "/dosdevices");
        QFile::link(root + "/drive_c", prefix + "/dosdevices/c:");
        QDir().mkpath(root + "/home/.wine/dosdevices");
        QFile::link(root + "/drive_c", root + "/home/.wine/dosdevices/c:");
        if (how == "open file") {
            process.setStandardInputFile(game() + "/data/Cfg/basic.cfg");
            process.start("sleep", {"60"});
            QVERIFY(process.waitForStarted() && FakeGame::runs(process, "sleep"));
        } else if (how == "wine C:") {
            QVERIFY(startNamed(process, "C:\\游戏\\Saltmere.exe", {{"WINEPREFIX", prefix}}));
        } else if (how == "wine default prefix") {
            QVERIFY(startNamed(process, "c:/游戏/Saltmere.exe", {{"HOME", root + "/home"}, {"WINEPREFIX", ""}}));
        } else if (how == "wine Z:") {
            QVERIFY(startNamed(process, "Z:" + QString(game()).replace('/', '\\') + "\\Saltmere.exe",
                               {{"WINEPREFIX", prefix}}));
        } else if (how == "proton") {
            // Proton is a script: its interpreter's command line names the
            // program by its Linux path.
            process.start("bash", {"-c", "sleep 60; :", "proton", "waitforexitandrun", game() + "/Saltmere.exe"});
            QVERIFY(process.waitForStarted() && FakeGame::runs(process, "bash"));
        } else if (how == "wine elsewhere") {
            QVERIFY(startNamed(process, "C:\\其他\\Saltmere.exe", {{"WINEPREFIX", prefix}}));
        } else if (how == "wine editor copy") {
            QVERIFY(startNamed(process, "C:\\游戏\\" + ownName() + ".exe", {{"WINEPREFIX", prefix}}));
        }
#endif
        const qint64 pid = process.processId();
        const auto game = RunningGame::find(dir);
        // The window's look-up at start, on a thread of its own, judges alike.
        std::optional<std::optional<RunningGame::Process>> answered;
        QObject context;
        RunningGame::findThen(dir, &context, [&](const std::optional<RunningGame::Process> &g) { answered = g; });
        QTRY_VERIFY(answered.has_value());
        const std::optional<RunningGame::Process> fromItsThread = *answered;
        FakeGame::stop(process);
        QCOMPARE(game.has_value(), found);
        QCOMPARE(fromItsThread.has_value(), found);
        if (found) {
            QCOMPARE(game->pid, pid);
            QCOMPARE(fromItsThread->pid, pid);
            QCOMPARE(fromItsThread->program, game->program);
        }
    }

    // While the game runs a career change is refused unless the caller says
    // it knows; a change of the game's own files goes on, with a note.
    void commandsWhileTheGameRuns()
    {
        QProcess running;
        QVERIFY(FakeGame::start(running, game(), "Saltmere.exe"));
        const QStringList where{"--careers-dir", careers()};
        const QString crew = careers() + "/王海/Crew_Career_0.cfg";
        const QMap<QString, QByteArray> before = Fixtures::snapshot(careers());
        const QByteArray crewBefore = Fixtures::readFile(crew);

        const Fixtures::Run refused = run(QStringList{"crew", "invincible", "王海", "1"} + where);
        QCOMPARE(refused.code, 1);
        QVERIFY2(QString::fromUtf8(refused.err).contains(gameRunningQuestion()), refused.err.constData());
        QVERIFY(refused.err.contains("--even-if-running"));
        QCOMPARE(refused.out, QByteArray());
        QVERIFY(Fixtures::snapshot(careers()) == before);

        const Fixtures::Run base = run({"fatigue", "off"});
        QCOMPARE(base.code, 0);
        QVERIFY2(QString::fromUtf8(base.err).contains(gameRunningLaterNote()), base.err.constData());

        const Fixtures::Run anyway = run(QStringList{"crew", "invincible", "王海", "1", "--even-if-running"} + where);
        QVERIFY2(anyway.code == 0, anyway.err.constData());
        QVERIFY(Fixtures::readFile(crew) != crewBefore);
        const QByteArray crewChanged = Fixtures::readFile(crew);

        // Taking a step back or forth in the history writes the careers too.
        const QMap<QString, QByteArray> changed = Fixtures::snapshot(careers());
        const Fixtures::Run undoRefused = run(QStringList{"history", "undo"} + where);
        QCOMPARE(undoRefused.code, 1);
        QVERIFY2(undoRefused.err.contains("--even-if-running"), undoRefused.err.constData());
        QVERIFY(Fixtures::snapshot(careers()) == changed);
        const Fixtures::Run undone = run(QStringList{"history", "undo", "--even-if-running"} + where);
        QVERIFY2(undone.code == 0, undone.err.constData());
        QCOMPARE(Fixtures::readFile(crew), crewBefore);
        const Fixtures::Run redone = run(QStringList{"history", "redo", "--even-if-running"} + where);
        QVERIFY2(redone.code == 0, redone.err.constData());
        QCOMPARE(Fixtures::readFile(crew), crewChanged);

        // Once it has ended, nothing is in the way.
        FakeGame::stop(running);
        const Fixtures::Run after = run(QStringList{"crew", "restore", "王海", "1"} + where);
        QVERIFY2(after.code == 0, after.err.constData());
        QVERIFY2(after.err.isEmpty(), after.err.constData());
        QCOMPARE(Fixtures::readFile(crew), crewBefore);
    }
};

QTEST_GUILESS_MAIN(TestRunningGame)
#include "test_runninggame.moc"
