// What a run of the editor changed, key by key, from the kept copies and the
// files as they are now.
#include "actions/backups.h"
#include "actions/changelist.h"
#include "actions/gameedit.h"
#include "actions/replacements.h"
#include "demo/demodata.h"
#include "storage/folders.h"
#include "support/fixtures.h"

#include <QtTest>

namespace {
const CodePage gbk = *CodePage::byName("GBK");

// One write as a table row gives it. Section and key go to GameEdit::set as spelled here, which
// need not be the spelling in the file.
struct Write {
    QString section, key, value;
};
} // namespace

// Lets QList<Write> travel through the QTest table, from addColumn to QFETCH. The macro
// specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<Write>)

class TestChanges : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString game() const { return m_dir.filePath("game"); }
    QString careers() const { return m_dir.filePath("careers"); }
    QString cfg() const { return game() + "/data/Cfg/basic.cfg"; }
    // Each store opened here works on the same backups folder and differs only in its start time.
    // That is how lines() finds a run that an earlier, already destroyed store has kept.
    BackupStore store(const QDateTime &start) const
    {
        return BackupStore(game(), careers() + "/", m_dir.filePath("backups"), start);
    }
    // One run of the editor: the writes of one action, saved.
    bool runWrites(const QList<Write> &writes, const QDateTime &start)
    {
        // Declared before the edit, which holds a pointer to it: locals die in reverse order, so
        // the store outlives its user.
        BackupStore backups = store(start);
        GameEdit edit(ProfileSession(game(), gbk, StorageFolders(m_dir.filePath("data"))));
        edit.setBackups(&backups);
        // The first refused write ends the loop, but end() is still called and its result
        // returned.
        for (const Write &w : writes)
            if (!edit.set(w.section, w.key, w.value, "data/Cfg/basic.cfg"))
                break;
        return edit.end();
    }
    // Describes what the run started at this time changed, one text per change. "(no run)" means
    // no run of that name was kept, while an empty list means a run with nothing left to tell.
    // Names go down to the second, so two runs in one test need starts at least a second apart.
    QStringList lines(const QDateTime &start, bool *changedSince = nullptr)
    {
        const BackupStore backups = store(QDateTime::currentDateTime());
        const auto run = backups.run(start.toString("yyyy-MM-dd HH-mm-ss"));
        if (!run)
            return {"(no run)"};
        QStringList out;
        for (const ChangeList::FileChanges &f : ChangeList::forRun(backups, *run, game(), gbk)) {
            // Overwritten for each file, so the caller gets the flag of the last one, and its own
            // value back if the run lists no file.
            if (changedSince)
                *changedSince = f.changedSince;
            // An error joins the list, so a failed comparison prints it.
            if (!f.error.isEmpty())
                out << "error: " + f.error;
            for (const ChangeList::Change &c : f.changes)
                out << f.entry.relative + " " + ChangeList::describe(f, c);
        }
        return out;
    }

private slots:
    // Runs before each test and each table row. The temporary folder belongs to the test object
    // and is shared by them, so it is emptied and filled again here.
    void init()
    {
        QVERIFY(QDir(m_dir.path()).removeRecursively() && QDir().mkpath(m_dir.path()));
        QCOMPARE(DemoData::writeGameFolder(game(), careers()), QString());
        // Replaces the demo's base configuration with a few known keys, on which the expected
        // texts below rest.
        QVERIFY(Fixtures::writeFile(cfg(), Fixtures::cfg({"[SUBMARINE_AMMO3]", "ForeTube00=2", "Year0=1939",
                                                          "[AMMO_TYPE1]", "Year=1940"})));
    }

    void keyByKey_data()
    {
        QTest::addColumn<QList<Write>>("writes");
        QTest::addColumn<QByteArray>("gameWritesAfter"); // the file as the game leaves it later, if it does
        QTest::addColumn<QStringList>("expected");
        const QString f = "data/Cfg/basic.cfg ";
        QTest::newRow("a value changed") << QList<Write>{{"SUBMARINE_AMMO3", "ForeTube00", "5"}} << QByteArray()
                                         << QStringList{f + "[SUBMARINE_AMMO3] ForeTube00：2 → 5"};
        // The section is asked for in lower case; the list must give it as the file spells it, and
        // no second section may appear.
        QTest::newRow("a key added") << QList<Write>{{"submarine_ammo3", "ForeTube01", "7"}} << QByteArray()
                                     << QStringList{f + "[SUBMARINE_AMMO3] ForeTube01：新增键，值为 7"};
        QTest::newRow("a section added") << QList<Write>{{"EQUIP0", "Year00", "1941"}} << QByteArray()
                                         << QStringList{f + "[EQUIP0] Year00：新增键，值为 1941"};
        QTest::newRow("a GBK value") << QList<Write>{{"AMMO_TYPE1", "Name", "第一型 T III"}} << QByteArray()
                                     << QStringList{f + "[AMMO_TYPE1] Name：新增键，值为 第一型 T III"};
        QTest::newRow("a line break is refused at save and never listed")
            << QList<Write>{{"AMMO_TYPE1", "Year", "1941\r\n[X]"}} << QByteArray() << QStringList{"(no run)"};
        // Year is 1940 already, so nothing changes and no run may be kept.
        QTest::newRow("a value written back as it was") << QList<Write>{{"AMMO_TYPE1", "Year", "1940"}}
                                                        << QByteArray() << QStringList{"(no run)"};
        // The kept copy is compared with the file as it is now: ForeTube00 goes from 2 to 6 and
        // the 5 written in between is not told. Year0 is listed as removed although the editor
        // never wrote it.
        QTest::newRow("changed and removed by the game since")
            << QList<Write>{{"SUBMARINE_AMMO3", "ForeTube00", "5"}}
            << Fixtures::cfg({"[SUBMARINE_AMMO3]", "ForeTube00=6", "[AMMO_TYPE1]", "Year=1940"})
            << QStringList{f + "[SUBMARINE_AMMO3] ForeTube00：2 → 6", f + "[SUBMARINE_AMMO3] Year0：删除键，原来的值为 1939"};
    }

    void keyByKey()
    {
        QFETCH(QList<Write>, writes);
        QFETCH(QByteArray, gameWritesAfter);
        QFETCH(QStringList, expected);
        const QDateTime start = QDateTime::currentDateTime().addSecs(-60);
        // The result is not checked, since one row holds a write that is refused; the list below
        // decides.
        runWrites(writes, start);
        // Written past GameEdit, as the game would do it, so this change gets no run of its own.
        if (!gameWritesAfter.isEmpty())
            QVERIFY(Fixtures::writeFile(cfg(), gameWritesAfter));
        QCOMPARE(lines(start), expected);
    }

    void wholeFiles()
    {
        const QDateTime start = QDateTime::currentDateTime().addSecs(-60);
        const QString sim = game() + "/data/Library/torpedo.sim";
        // Taken before the edit, because the expected text names the old size as well as the new
        // one.
        const qint64 before = QFileInfo(sim).size();
        {
            BackupStore backups = store(start);
            GameEdit edit(ProfileSession(game(), gbk, StorageFolders(m_dir.filePath("data"))));
            edit.setBackups(&backups);
            QVERIFY(Replacements::apply(edit, GameFiles::Packs::TorpedoRaise));
            // A name with bytes is written, a name with std::nullopt is to be gone. Both calls
            // share one edit and one end(), so they land in the same run.
            QVERIFY(edit.replaceFiles({{"data/Library/new.txt", QByteArray("four")},
                                       {"data/Library/torpedo.zon.old", std::nullopt}}));
            QVERIFY(edit.end());
        }
        const QStringList got = lines(start);
        QVERIFY2(got.contains(QStringLiteral("data/Library/torpedo.sim 整个文件已替换：%1 字节 → %2 字节，现在是 bakset1.dat 里的版本")
                                  .arg(before)
                                  .arg(QFileInfo(sim).size())),
                 qPrintable(got.join('\n')));
        QVERIFY2(got.contains("data/Library/new.txt 新文件（4 字节）"), qPrintable(got.join('\n')));
        // Back as it was: nothing to list for the pair.
        {
            // One second later is enough to give this run a name of its own.
            BackupStore backups = store(start.addSecs(1));
            GameEdit edit(ProfileSession(game(), gbk, StorageFolders(m_dir.filePath("data"))));
            edit.setBackups(&backups);
            QVERIFY(Replacements::apply(edit, GameFiles::Packs::TorpedoRestore));
            QVERIFY(edit.replaceFiles({{"data/Library/new.txt", std::nullopt}}));
            QVERIFY(edit.end());
        }
        bool since = false;
        const QStringList after = lines(start, &since);
        // The first run's kept torpedo.sim equals the file again, so the pair has no difference to
        // list.
        QVERIFY2(!after.join('\n').contains("torpedo.sim"), qPrintable(after.join('\n')));
        // The later run put the files back; the first run's list says what is left.
        const QStringList later = lines(start.addSecs(1));
        // The later run is told from its own copy of new.txt, which held the four bytes.
        QVERIFY2(later.contains("data/Library/new.txt 文件已删除（原有 4 字节）"), qPrintable(later.join('\n')));
    }

    // A run's changes are told against the files as they are now, and a file
    // that a later run changed again says so.
    void aLaterRunIsSaid()
    {
        const QDateTime start = QDateTime::currentDateTime().addSecs(-60);
        QVERIFY(runWrites({{"SUBMARINE_AMMO3", "ForeTube00", "5"}}, start));
        // Starts as true, so the false checked below must have come from lines().
        bool since = true;
        QCOMPARE(lines(start, &since), QStringList{"data/Cfg/basic.cfg [SUBMARINE_AMMO3] ForeTube00：2 → 5"});
        QVERIFY(!since);
        QVERIFY(runWrites({{"SUBMARINE_AMMO3", "ForeTube00", "8"}}, start.addSecs(5)));
        // The first run still counts from its own copy, 2, but ends at the present 8, so its text
        // changes and the flag is set. The second run, checked below, starts from the 5 that the
        // first one left.
        QCOMPARE(lines(start, &since), QStringList{"data/Cfg/basic.cfg [SUBMARINE_AMMO3] ForeTube00：2 → 8"});
        QVERIFY(since);
        QCOMPARE(lines(start.addSecs(5), &since), QStringList{"data/Cfg/basic.cfg [SUBMARINE_AMMO3] ForeTube00：5 → 8"});
        QVERIFY(!since);
    }
};

QTEST_GUILESS_MAIN(TestChanges)
#include "test_changes.moc"
