// What an entry of the history changed, key by key, from the kept copies and the
// files as they are now.
#include "actions/changelist.h"
#include "actions/gameedit.h"
#include "actions/replacements.h"
#include "history/backupstore.h"
#include "storage/faults.h"
#include "support/gamefixture.h"

#include <QtTest>

#include <cerrno>

namespace {
const CodePage gbk = *CodePage::byName("GBK");

struct Write {
    QString section, key, value;
};

// Fails every rename onto an entry's list once the game's file has been
// renamed into place: the change goes through, its record does not.
QString gameCfg; // the game's file, not its kept copy
bool cfgWritten = false;
int failListAfterChange(StorageFaults::Call call, const QString &path)
{
    if (call != StorageFaults::Call::Rename)
        return 0;
    if (QDir::cleanPath(path) == gameCfg)
        cfgWritten = true;
    return cfgWritten && path.contains("/entries/") ? EIO : 0;
}
} // namespace

Q_DECLARE_METATYPE(QList<Write>)

class TestChanges : public QObject, public GameFixture {
    Q_OBJECT
    BackupStore store(const QDateTime &start) const
    {
        return BackupStore(game(), careers(), m_dir.filePath("backups"), start);
    }
    // The entries written, by the time they were dated.
    QMap<QDateTime, QString> m_entries;
    // One action: its writes, saved, an entry of its own.
    bool runWrites(const QList<Write> &writes, const QDateTime &start)
    {
        BackupStore backups = store(start);
        GameEdit e = edit();
        e.setBackups(&backups);
        for (const Write &w : writes)
            if (e.set(w.section, w.key, w.value, "data/Cfg/basic.cfg").failed())
                break;
        const bool done = e.end().ok();
        m_entries.insert(start, QString::number(backups.lastEntry()));
        return done;
    }
    QStringList lines(const QDateTime &start, bool *changedSince = nullptr)
    {
        const BackupStore backups = store(QDateTime::currentDateTime());
        const auto run = backups.run(m_entries.value(start, "none"));
        if (!run)
            return {"(no run)"};
        QStringList out;
        for (const ChangeList::FileChanges &f : ChangeList::forRun(backups, *run, game(), gbk)) {
            if (changedSince)
                *changedSince = f.changedSince;
            if (f.error)
                out << "error: " + reasonText(*f.error);
            for (const ChangeList::Change &c : f.changes)
                out << f.entry.relative + " " + changeText(f, c);
        }
        return out;
    }

private slots:
    void init()
    {
        QCOMPARE(makeGame(), QString());
        QVERIFY(Fixtures::writeFile(cfg(), Fixtures::cfg({"[SUBMARINE_AMMO3]", "ForeTube00=2", "Year0=1939",
                                                          "[AMMO_TYPE1]", "Year=1940"})));
    }

    void keyByKey_data()
    {
        QTest::addColumn<QList<Write>>("writes");
        QTest::addColumn<QByteArray>("gameWritesAfter"); // the file as the game leaves it later, if it does
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("since"); // said to be changed since the run
        const QString f = "data/Cfg/basic.cfg ";
        QTest::newRow("a value changed") << QList<Write>{{"SUBMARINE_AMMO3", "ForeTube00", "5"}} << QByteArray()
                                         << QStringList{f + "[SUBMARINE_AMMO3] ForeTube00：2 → 5"} << false;
        QTest::newRow("a key added") << QList<Write>{{"submarine_ammo3", "ForeTube01", "7"}} << QByteArray()
                                     << QStringList{f + "[SUBMARINE_AMMO3] ForeTube01：新增键，值为 7"} << false;
        QTest::newRow("a section added") << QList<Write>{{"EQUIP0", "Year00", "1941"}} << QByteArray()
                                         << QStringList{f + "[EQUIP0] Year00：新增键，值为 1941"} << false;
        QTest::newRow("a GBK value") << QList<Write>{{"AMMO_TYPE1", "Name", "第一型 T III"}} << QByteArray()
                                     << QStringList{f + "[AMMO_TYPE1] Name：新增键，值为 第一型 T III"} << false;
        QTest::newRow("a line break is refused at save and never listed")
            << QList<Write>{{"AMMO_TYPE1", "Year", "1941\r\n[X]"}} << QByteArray() << QStringList{"(no run)"} << false;
        QTest::newRow("a value written back as it was") << QList<Write>{{"AMMO_TYPE1", "Year", "1940"}}
                                                        << QByteArray() << QStringList{"(no run)"} << false;
        QTest::newRow("changed and removed by the game since")
            << QList<Write>{{"SUBMARINE_AMMO3", "ForeTube00", "5"}}
            << Fixtures::cfg({"[SUBMARINE_AMMO3]", "ForeTube00=6", "[AMMO_TYPE1]", "Year=1940"})
            << QStringList{f + "[SUBMARINE_AMMO3] ForeTube00：2 → 6", f + "[SUBMARINE_AMMO3] Year0：删除键，原来的值为 1939"}
            << true;
        // The game wrote again what the run left, to the byte: nothing new.
        QTest::newRow("written again by the game as the run left it")
            << QList<Write>{{"SUBMARINE_AMMO3", "ForeTube00", "5"}}
            << Fixtures::cfg({"[SUBMARINE_AMMO3]", "ForeTube00=5", "Year0=1939", "[AMMO_TYPE1]", "Year=1940"})
            << QStringList{f + "[SUBMARINE_AMMO3] ForeTube00：2 → 5"} << false;
        // Only the layout changed: the keys are the same, the bytes are not.
        QTest::newRow("rewritten by the game with other spacing")
            << QList<Write>{{"SUBMARINE_AMMO3", "ForeTube00", "5"}}
            << Fixtures::cfg({"[SUBMARINE_AMMO3]", "ForeTube00 = 5", "Year0=1939", "", "[AMMO_TYPE1]", "Year=1940"})
            << QStringList{f + "[SUBMARINE_AMMO3] ForeTube00：2 → 5"} << true;
        QTest::newRow("the game put the run's value back")
            << QList<Write>{{"SUBMARINE_AMMO3", "ForeTube00", "5"}}
            << Fixtures::cfg({"[SUBMARINE_AMMO3]", "ForeTube00=2", "Year0=1939", "[AMMO_TYPE1]", "Year=1940"})
            << QStringList() << true;
    }

    void keyByKey()
    {
        QFETCH(QList<Write>, writes);
        QFETCH(QByteArray, gameWritesAfter);
        QFETCH(QStringList, expected);
        QFETCH(bool, since);
        const QDateTime start = QDateTime::currentDateTime().addSecs(-60);
        runWrites(writes, start);
        if (!gameWritesAfter.isEmpty())
            QVERIFY(Fixtures::writeFile(cfg(), gameWritesAfter));
        bool said = false;
        QCOMPARE(lines(start, &said), expected);
        QCOMPARE(said, since);
    }

    // What the run left is in its list, read back as written; a list that
    // cannot record it leaves no record rather than a false one, and the
    // change itself stands.
    void theRecordOfWhatARunLeft_data()
    {
        QTest::addColumn<bool>("listFails");
        QTest::newRow("recorded") << false;
        QTest::newRow("the list cannot be written after the change") << true;
    }

    void theRecordOfWhatARunLeft()
    {
        QFETCH(bool, listFails);
        const QDateTime start = QDateTime::currentDateTime().addSecs(-60);
        cfgWritten = false;
        gameCfg = QDir::cleanPath(cfg());
        if (listFails)
            StorageFaults::setHook(failListAfterChange);
        const bool done = runWrites({{"SUBMARINE_AMMO3", "ForeTube00", "5"}}, start);
        StorageFaults::setHook(nullptr);
        QVERIFY(done);
        const BackupStore backups = store(QDateTime::currentDateTime());
        const auto run = backups.run(m_entries.value(start));
        QVERIFY(run && run->files.size() == 1);
        const QByteArray now = Fixtures::readFile(cfg());
        QVERIFY(now.contains("ForeTube00=5"));
        if (listFails) {
            QVERIFY(!run->files[0].after);
        } else {
            QVERIFY(run->files[0].after);
            QCOMPARE(*run->files[0].after, BackupStore::stampOf(std::optional<QByteArray>(now)));
            QCOMPARE(*BackupStore::stampOf(cfg()), *run->files[0].after);
        }
        // Either way the game's write is told only when it is known.
        QVERIFY(Fixtures::writeFile(cfg(), now + "\r\n"));
        bool said = false;
        QCOMPARE(lines(start, &said), QStringList{"data/Cfg/basic.cfg [SUBMARINE_AMMO3] ForeTube00：2 → 5"});
        QCOMPARE(said, !listFails);
    }

    // One edit session of the window makes an entry for each action: the
    // first one's file, written by the game and maybe by the next action
    // since, says so; the next entry holds only what it changed.
    void eachActionOfASessionIsAnEntry_data()
    {
        QTest::addColumn<bool>("writtenAgain"); // the second action writes basic.cfg again
        QTest::newRow("another file changed next") << false;
        QTest::newRow("the same file changed next") << true;
    }

    void eachActionOfASessionIsAnEntry()
    {
        QFETCH(bool, writtenAgain);
        const QDateTime start = QDateTime::currentDateTime().addSecs(-60);
        BackupStore backups = store(start);
        GameEdit edit = GameFixture::edit();
        edit.setBackups(&backups);
        QVERIFY(edit.set("SUBMARINE_AMMO3", "ForeTube00", "5", "data/Cfg/basic.cfg").ok());
        QVERIFY(edit.end().ok());
        const qint64 first = backups.lastEntry();
        // The game writes between the actions.
        QVERIFY(Fixtures::writeFile(cfg(), Fixtures::readFile(cfg()) + "\r\n"));
        if (writtenAgain)
            QVERIFY(edit.set("AMMO_TYPE1", "Year", "1942", "data/Cfg/basic.cfg").ok());
        QVERIFY(edit.replaceFiles({{"data/Library/new.txt", QByteArray("four")}}).ok());
        QVERIFY(edit.end().ok());
        QCOMPARE(backups.lastEntry(), first + 1);
        const auto one = backups.run(QString::number(first));
        QVERIFY(one);
        const auto files = ChangeList::forRun(backups, *one, game(), gbk);
        QCOMPARE(files.size(), 1);
        QCOMPARE(files[0].entry.relative, QString("data/Cfg/basic.cfg"));
        QCOMPARE(files[0].changedSince, true);
        const auto two = backups.run(QString::number(first + 1));
        QVERIFY(two);
        const auto later = ChangeList::forRun(backups, *two, game(), gbk);
        QCOMPARE(later.size(), writtenAgain ? 2 : 1);
        for (const auto &f : later)
            QCOMPARE(f.changedSince, false);
    }

    // The record is a line of its own that a reader of only the files'
    // lines passes over; a record that is not one is refused like any other
    // line of the list that cannot be read.
    void recordLines_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("recorded");
        const QByteArray sha = QByteArray(40, 'a');
        QTest::newRow("a file there") << "saltmere-after\tgame\tdata%2FCfg%2Fbasic.cfg\t1\t12\t" + sha << true << true;
        QTest::newRow("a file gone") << QByteArray("saltmere-after\tgame\tdata%2FCfg%2Fbasic.cfg\t0\t0\t") << true
                                     << true;
        QTest::newRow("for a file the list does not name")
            << "saltmere-after\tgame\tdata%2FCfg%2Fother.cfg\t1\t12\t" + sha << true << false;
        QTest::newRow("another area") << "saltmere-after\tcareers\tdata%2FCfg%2Fbasic.cfg\t1\t12\t" + sha << true
                                       << false;
        QTest::newRow("a short digest") << QByteArray("saltmere-after\tgame\tdata%2FCfg%2Fbasic.cfg\t1\t12\tabc")
                                        << false << false;
        QTest::newRow("a negative size") << "saltmere-after\tgame\tdata%2FCfg%2Fbasic.cfg\t1\t-1\t" + sha << false
                                         << false;
        QTest::newRow("neither there nor gone") << "saltmere-after\tgame\tdata%2FCfg%2Fbasic.cfg\t2\t12\t" + sha
                                                << false << false;
    }

    void recordLines()
    {
        QFETCH(QByteArray, record);
        QFETCH(bool, readable);
        QFETCH(bool, recorded);
        const QDateTime start = QDateTime::currentDateTime().addSecs(-60);
        QVERIFY(runWrites({{"SUBMARINE_AMMO3", "ForeTube00", "5"}}, start));
        const BackupStore backups = store(QDateTime::currentDateTime());
        const QString name = m_entries.value(start);
        const QString list = backups.folder() + "/entries/" + name + ".txt";
        QByteArray bytes = Fixtures::readFile(list);
        QList<QByteArray> kept;
        for (const QByteArray &l : bytes.split('\n'))
            if (!l.startsWith("saltmere-after"))
                kept << l;
        QCOMPARE(kept.size() + 1, bytes.split('\n').size()); // one record was written
        bytes = kept.join('\n') + record + '\n';
        QVERIFY(Fixtures::writeFile(list, bytes));
        // A line that cannot be read leaves the list damaged, not gone: its
        // file is still listed.
        const auto run = backups.run(name);
        QVERIFY(run);
        QCOMPARE(!run->damaged(), readable);
        if (!readable) {
            const QString why = damageText(*run);
            QVERIFY2(why.contains(name + ".txt") && why.contains("第 6 行"), qPrintable(why));
        }
        QCOMPARE(run->files.size(), 1);
        QCOMPARE(run->files[0].after.has_value(), recorded);
    }

    void wholeFiles()
    {
        const QDateTime start = QDateTime::currentDateTime().addSecs(-60);
        const QString sim = game() + "/data/Library/torpedo.sim";
        const qint64 before = QFileInfo(sim).size();
        {
            BackupStore backups = store(start);
            GameEdit edit = GameFixture::edit();
            edit.setBackups(&backups);
            QVERIFY(Replacements::apply(edit, GameFiles::Packs::TorpedoRaise).ok());
            QVERIFY(edit.replaceFiles({{"data/Library/new.txt", QByteArray("four")},
                                       {"data/Library/torpedo.zon.old", std::nullopt}})
                        .ok());
            QVERIFY(edit.end().ok());
            m_entries.insert(start, QString::number(backups.lastEntry()));
        }
        const QStringList got = lines(start);
        QVERIFY2(got.contains(QStringLiteral("data/Library/torpedo.sim 整个文件已替换：%1 字节 → %2 字节，现在是 bakset1.dat 里的版本")
                                  .arg(before)
                                  .arg(QFileInfo(sim).size())),
                 qPrintable(got.join('\n')));
        QVERIFY2(got.contains("data/Library/new.txt 新文件（4 字节）"), qPrintable(got.join('\n')));
        // Back as it was: nothing to list for the pair.
        {
            BackupStore backups = store(start.addSecs(1));
            GameEdit edit = GameFixture::edit();
            edit.setBackups(&backups);
            QVERIFY(Replacements::apply(edit, GameFiles::Packs::TorpedoRestore).ok());
            QVERIFY(edit.replaceFiles({{"data/Library/new.txt", std::nullopt}}).ok());
            QVERIFY(edit.end().ok());
            m_entries.insert(start.addSecs(1), QString::number(backups.lastEntry()));
        }
        bool since = false;
        const QStringList after = lines(start, &since);
        QVERIFY2(!after.join('\n').contains("torpedo.sim"), qPrintable(after.join('\n')));
        // The later run put the files back; the first run's list says what is left.
        const QStringList later = lines(start.addSecs(1));
        QVERIFY2(later.contains("data/Library/new.txt 文件已删除（原有 4 字节）"), qPrintable(later.join('\n')));
    }

    // A run's changes are told against the files as they are now, and a file
    // that a later run changed again says so.
    void aLaterRunIsSaid()
    {
        const QDateTime start = QDateTime::currentDateTime().addSecs(-60);
        QVERIFY(runWrites({{"SUBMARINE_AMMO3", "ForeTube00", "5"}}, start));
        bool since = true;
        QCOMPARE(lines(start, &since), QStringList{"data/Cfg/basic.cfg [SUBMARINE_AMMO3] ForeTube00：2 → 5"});
        QVERIFY(!since);
        QVERIFY(runWrites({{"SUBMARINE_AMMO3", "ForeTube00", "8"}}, start.addSecs(5)));
        QCOMPARE(lines(start, &since), QStringList{"data/Cfg/basic.cfg [SUBMARINE_AMMO3] ForeTube00：2 → 8"});
        QVERIFY(since);
        QCOMPARE(lines(start.addSecs(5), &since), QStringList{"data/Cfg/basic.cfg [SUBMARINE_AMMO3] ForeTube00：5 → 8"});
        QVERIFY(!since);
    }
};

QTEST_GUILESS_MAIN(TestChanges)
#include "test_changes.moc"
