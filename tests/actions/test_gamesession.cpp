#include "actions/basecfg.h"
#include "actions/gamefiles.h"
#include "actions/gamesession.h"
#include "support/fixtures.h"

#include <QtTest>

// What every entry opens: a game whose interrupted changes are finished
// before anything is read, and whose actions are entries of its history.
class TestGameSession : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString game() const { return m_dir.filePath("game"); }
    QString careers() const { return m_dir.filePath("careers"); }
    GamePlace place() const { return {game(), careers(), VirtualStore(), StorageFolders(m_dir.filePath("data"))}; }
    static CodePage gbk() { return *CodePage::byName("GBK"); }

private slots:
    void init()
    {
        QVERIFY(QDir(game()).removeRecursively() && QDir(careers()).removeRecursively());
        QVERIFY(Fixtures::writeFile(game() + "/data/Cfg/basic.cfg", Fixtures::smallCfg("0.01")));
        QVERIFY(QDir().mkpath(careers() + "/王海"));
    }

    // The half-written files of a writer that died, in the game and in a
    // career, are gone once the session is open; nothing is told.
    void theOpeningFinishesWhatACrashLeft()
    {
        QProcess ended;
        ended.start(QCoreApplication::applicationFilePath(), {"-functions"});
        const qint64 pid = ended.processId();
        QVERIFY(Fixtures::finishes(ended));
        const QString name = QStringLiteral(".careers.cfg.saltmere-%1-0").arg(pid);
        const QStringList left{game() + "/data/Cfg/" + name, careers() + "/王海/" + name};
        for (const QString &file : left)
            QVERIFY(Fixtures::writeFile(file, "half a file"));
        GameSession session(place(), gbk(), "测试");
        QCOMPARE(session.problems(), QStringList());
        QVERIFY(!session.busy() && !session.unfinished());
        for (const QString &file : left)
            QVERIFY2(!QFileInfo::exists(file), qPrintable(file));
    }

    // Kept out at the opening, the session recovered nothing: what a crash
    // left is no more its to remove once the window is up, and the other
    // writer is not waited for a second time.
    void leftoversStayWhenTheOpeningWasKeptOut()
    {
        QProcess ended;
        ended.start(QCoreApplication::applicationFilePath(), {"-functions"});
        const qint64 pid = ended.processId();
        QVERIFY(Fixtures::finishes(ended));
        const QString stale = game() + QStringLiteral("/data/Cfg/.careers.cfg.saltmere-%1-0").arg(pid);
        QVERIFY(Fixtures::writeFile(stale, "half a file"));
        int waits = 0;
        const auto counted = [&waits](const QString &, const std::optional<GameLock::Holder> &) { ++waits; };
        {
            std::optional<GameSession> session;
            {
                const auto other =
                    GameLock::take(StorageFolders(m_dir.filePath("data")).locks(), {game()}, "测试中的另一个修改器");
                QVERIFY(other.ok());
                session.emplace(place(), gbk(), "测试", counted, Leftovers::Later);
                QVERIFY(session->busy());
                QCOMPARE(waits, 1);
                session->removeLeftovers();
                QCOMPARE(waits, 1);
            }
            session->removeLeftovers();
            QVERIFY(QFileInfo::exists(stale));
        }
        // Not kept out: the removal waits until it is asked for, and does
        // not wait for a writer at work then: that one leaves the file for
        // later, unwaited for.
        GameSession session(place(), gbk(), "测试", counted, Leftovers::Later);
        QVERIFY(!session.busy());
        QVERIFY(QFileInfo::exists(stale));
        {
            const auto other =
                GameLock::take(StorageFolders(m_dir.filePath("data")).locks(), {game()}, "测试中的另一个修改器");
            QVERIFY(other.ok());
            session.removeLeftovers();
            QCOMPARE(waits, 1);
            QVERIFY(QFileInfo::exists(stale));
        }
        session.removeLeftovers();
        QVERIFY(!QFileInfo::exists(stale));
    }

    // Each action is one entry with its words; the next one reads the disk
    // again, as another writer left it.
    void eachActionIsAnEntryOfItsHistory()
    {
        GameSession session(place(), gbk(), "测试");
        QVERIFY(session.unwritable().isEmpty());
        QVERIFY(FatigueSwitch::switchOff(session.edit()).ok());
        QVERIFY(session.edit().end().ok());
        const QList<BackupStore::Run> runs = session.backups().runs();
        QCOMPARE(runs.size(), 1);
        QCOMPARE(entryWords(runs[0]), QString("关闭船员疲劳"));

        QVERIFY(Fixtures::writeFile(game() + "/data/Cfg/basic.cfg", Fixtures::smallCfg("0.5")));
        QCOMPARE(session.edit().get("FATIGUE_COEF", "SpecificFactor60", GameFiles::basicCfg), QString("0.5"));
        QVERIFY(session.edit().end().ok());
        QCOMPARE(session.backups().runs().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestGameSession)
#include "test_gamesession.moc"
