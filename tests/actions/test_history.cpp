// The history: one entry per action, undone and redone one at a time.
#include "actions/basecfg.h"
#include "actions/career.h"
#include "actions/gameedit.h"
#include "actions/history.h"
#include "actions/replacements.h"
#include "history/backupstore.h"
#include "support/gamefixture.h"

#include <QtTest>

using Fixtures::Run;

class TestHistory : public QObject, public GameFixture {
    Q_OBJECT
    GameEdit edit(BackupStore &backups) const
    {
        GameEdit e = GameFixture::edit();
        e.setBackups(&backups);
        return e;
    }
    Run run(const QStringList &args, const QString &fault = QString()) const
    {
        return GameFixture::run(args + QStringList{"--careers-dir", careers()}, fault);
    }
    // One undo or redo, as the window does it.
    bool step(BackupStore &backups, bool undo, const QString &to = QString())
    {
        auto plan = undo ? History::planUndo(backups, *CodePage::byName("GBK"), to)
                         : History::planRedo(backups, *CodePage::byName("GBK"));
        if (!plan || !plan->conflicts.isEmpty())
            return false;
        GameEdit e = edit(backups);
        const Result<void> done = History::carryOut(e, backups, *plan);
        return e.end().ok() && done.ok();
    }

private slots:
    // Each game's store keeps the folder name it has always had: the game
    // folder's name with every character but ASCII letters, digits, "_", "."
    // and "-" made an "_" (one for a character outside the BMP), then a digest.
    void aStoreKeepsItsFolderName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        QTest::newRow("ASCII") << "Saltmere 1.2_b-c" << "Saltmere_1.2_b-c";
        QTest::newRow("Chinese") << "游戏" << "__";
        QTest::newRow("outside the BMP") << "a\U0001F600b" << "a_b";
        QTest::newRow("accented") << "Spiel\u00e9" << "Spiel_";
    }
    void aStoreKeepsItsFolderName()
    {
        QFETCH(QString, name);
        QFETCH(QString, folder);
        const QString game = QDir("/games/" + name).absolutePath();
        const QString digest = QCryptographicHash::hash(game.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
        QCOMPARE(BackupStore(game, QString(), "/store").folder(), "/store/" + folder + "-" + digest);
    }

    void init() { QCOMPARE(makeGame(), QString()); }

    // Five actions of several files and both folders, undone one at a time:
    // each undo puts back exactly the files as they were before its own
    // action, byte for byte; redo makes them again; a change after an undo
    // ends the redo chain.
    void fiveActionsUndoneOneAtATime()
    {
        BackupStore backups = commandStore();
        const QList<std::function<Result<void>(GameEdit &)>> actions{
            [](GameEdit &e) { return FatigueSwitch::switchOff(e); },
            [](GameEdit &e) { return Replacements::apply(e, GameFiles::Packs::TorpedoRaise); },
            [&](GameEdit &e) { return Crew::makeInvincible(e, careers() + "/王海", 0, Crew::Mode::AfterPatrol); },
            [](GameEdit &e) { return Replacements::apply(e, GameFiles::Packs::ArmourRaise, GameFiles::Boat::IXB); },
            [](GameEdit &e) { return EquipmentDates::setYear(e, 0, "1941"); },
        };
        QList<QMap<QString, QByteArray>> states{played()};
        for (const auto &action : actions) {
            GameEdit e = edit(backups);
            QVERIFY(action(e).ok());
            QVERIFY(e.end().ok());
            QVERIFY(played() != states.last());
            states << played();
        }
        const QList<BackupStore::Run> made = backups.runs();
        QCOMPARE(made.size(), 5);
        QCOMPARE(made[4].words, QString("关闭船员疲劳"));
        QCOMPARE(made[3].words, QString("鱼雷威力加强"));
        QCOMPARE(made[2].words, QString("王海 第 1 次巡逻：船员无敌"));
        QCOMPARE(made[1].words, QString("IXB 装甲加强"));
        for (int n = 4; n >= 0; --n) {
            QCOMPARE(History::nextUndo(backups)->name, QString::number(n + 1));
            QVERIFY(step(backups, true));
            QCOMPARE(played(), states[n]);
            QCOMPARE(backups.runs().value(0).words, "撤销：" + entryWords(made[4 - n]));
        }
        QVERIFY(!History::nextUndo(backups));
        QVERIFY(step(backups, false));
        QCOMPARE(played(), states[1]);
        QCOMPARE(backups.runs().value(0).words, QString("重做：关闭船员疲劳"));
        QVERIFY(step(backups, false));
        QCOMPARE(played(), states[2]);
        // The redo is undone like any change.
        QVERIFY(step(backups, true));
        QCOMPARE(played(), states[1]);
        QVERIFY(step(backups, false));
        QCOMPARE(played(), states[2]);
        // A new change: nothing to redo any more.
        QVERIFY(History::nextRedo(backups));
        {
            GameEdit e = edit(backups);
            QVERIFY(FatigueSwitch::restoreDefault(e).ok());
            QVERIFY(e.end().ok());
        }
        QVERIFY(!History::nextRedo(backups));
        QVERIFY(!step(backups, false));
        QCOMPARE(History::nextUndo(backups)->words, QString("开启船员疲劳"));
    }

    // "Back to before this step": the entries from the newest down to it,
    // taken back as one entry; a redo makes them all again.
    void undoTo()
    {
        BackupStore backups = commandStore();
        const QMap<QString, QByteArray> start = played();
        for (const char *year : {"1940", "1941", "1942"}) {
            GameEdit e = edit(backups);
            QVERIFY(EquipmentDates::setYear(e, 0, year).ok());
            QVERIFY(e.end().ok());
        }
        const QMap<QString, QByteArray> end = played();
        QVERIFY(!step(backups, true, "#9"));
        QVERIFY(step(backups, true, "#1"));
        QCOMPARE(played(), start);
        QCOMPARE(backups.runs().size(), 4);
        QCOMPARE(backups.runs()[0].takes, (QStringList{"3", "2", "1"}));
        QVERIFY(backups.runs()[0].words.endsWith("（及之后的 2 步）"));
        QVERIFY(!History::nextUndo(backups));
        QVERIFY(!step(backups, true, "2"));
        QVERIFY(step(backups, false));
        QCOMPARE(played(), end);
    }

    // Forty versions of one file, each kept as the little that differs from
    // the one before, more than the longest chain of differences: every
    // version is read back byte for byte, and undone to the first.
    void manyVersionsOfOneFile()
    {
        BackupStore backups = commandStore();
        QList<QByteArray> versions{Fixtures::readFile(cfg())};
        for (int n = 0; n < 40; ++n) {
            GameEdit e = edit(backups);
            QVERIFY(EquipmentDates::setYear(e, 0, QString::number(1900 + n)).ok());
            QVERIFY(e.end().ok());
            versions << Fixtures::readFile(cfg());
        }
        const QList<BackupStore::Run> all = backups.runs();
        QCOMPARE(all.size(), 40);
        for (int n = 0; n < 40; ++n) {
            const BackupStore::Entry &e = all[39 - n].files.value(0);
            QCOMPARE(*backups.keptBytes(e, BackupStore::Side::Before), std::optional<QByteArray>(versions[n]));
            QCOMPARE(*backups.keptBytes(e, BackupStore::Side::After), std::optional<QByteArray>(versions[n + 1]));
        }
        // Kept small: far less than forty copies.
        qint64 objects = 0;
        QDirIterator it(backups.folder() + "/objects", QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            objects += it.fileInfo().size();
        }
        QVERIFY2(objects < 4 * versions[0].size(), qPrintable(QString::number(objects)));
        QVERIFY(step(backups, true, "1"));
        QCOMPARE(Fixtures::readFile(cfg()), versions[0]);
    }

    // The command line: the list, the ids with or without "#", the line
    // naming each entry, and an undo that would write over another
    // program's change refused with the key (exit 1, nothing written) until
    // forced.
    void fromTheCommandLine()
    {
        const QByteArray original = Fixtures::readFile(cfg());
        const Run off = run({"fatigue", "off"});
        QCOMPARE(off.code, 0);
        QCOMPARE(off.out, QByteArray("恭喜你现在船员不会疲劳了\n已记录为第 1 步\n"));
        QCOMPARE(run({"replace", "torpedo", "raise"}).code, 0);
        const Run list = run({"history", "list"});
        QCOMPARE(list.code, 0);
        const QList<QByteArray> lines = list.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        const QRegularExpression line(QRegularExpression::anchoredPattern(
            "2\t\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\t鱼雷威力加强\tgame:data/Library/torpedo.zon, game:data/Library/torpedo.sim"));
        QVERIFY2(line.match(QString::fromUtf8(lines[0])).hasMatch(), lines[0].constData());
        QVERIFY2(lines[1].startsWith("1\t") && lines[1].endsWith("\t关闭船员疲劳\tgame:data/Cfg/basic.cfg"),
                 lines[1].constData());
        const Run diff = run({"history", "diff", "#1"});
        QCOMPARE(diff.code, 0);
        QVERIFY(diff.out.startsWith("game\tdata/Cfg/basic.cfg\t"));

        // Another program changes one key of basic.cfg since.
        QByteArray changed = Fixtures::readFile(cfg());
        QVERIFY(changed.contains("SpecificFactor60="));
        const qsizetype at = changed.indexOf("SpecificFactor60=") + 17;
        changed.insert(at, "9");
        QVERIFY(Fixtures::writeFile(cfg(), changed));
        QCOMPARE(run({"history", "undo"}).code, 0); // the torpedo pair: not touched by it
        const auto before = played();
        const auto entries = Fixtures::snapshot(commandStore().folder());
        const Run refused = run({"history", "undo"});
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains("game:data/Cfg/basic.cfg") && refused.err.contains("SpecificFactor60"),
                 refused.err.constData());
        QCOMPARE(refused.out, QByteArray());
        QCOMPARE(played(), before);
        QCOMPARE(Fixtures::snapshot(commandStore().folder()), entries);
        const Run forced = run({"history", "undo", "--force"});
        QCOMPARE(forced.code, 0);
        QCOMPARE(forced.out, QByteArray("已撤销“关闭船员疲劳”\n已记录为第 4 步\n"));
        QCOMPARE(Fixtures::readFile(cfg()), original);
        const Run redo = run({"history", "redo"});
        QCOMPARE(redo.code, 0);
        QCOMPARE(redo.out, QByteArray("已重做“关闭船员疲劳”\n已记录为第 5 步\n"));
        QCOMPARE(Fixtures::readFile(cfg()), changed);
        QCOMPARE(run({"history", "undo", "--to", "#2"}).code, 1); // undone already
        QCOMPARE(run({"history", "redo", "--to", "2"}).code, 2);
    }

    // Runs of older versions are entries of the history, older than every
    // numbered one: listed with "修改" and their files, undone with their copies.
    void olderRunsAreEntries()
    {
        const QString name = "2020-01-01 10-00-00";
        const QString folder = commandStore().folder() + "/" + name;
        QVERIFY(Fixtures::writeFile(folder + "/game/data/Cfg/basic.cfg", "old"));
        QVERIFY(Fixtures::writeFile(folder + "/files.txt", "game\tdata%2FCfg%2Fbasic.cfg\t1\t0\t3\n"));
        QCOMPARE(run({"fatigue", "off"}).code, 0);
        const QList<QByteArray> lines = run({"history", "list"}).out.trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[1], "2020-01-01 10-00-00\t2020-01-01 10:00:00\t修改 basic.cfg\tgame:data/Cfg/basic.cfg");
        QCOMPARE(run({"history", "undo"}).code, 0);
        QCOMPARE(run({"history", "undo"}).code, 0); // no record of what it left: nothing to check
        QCOMPARE(Fixtures::readFile(cfg()), QByteArray("old"));
        QCOMPARE(run({"backups", "list", name}).out, QByteArray("game:data/Cfg/basic.cfg\t3\n"));
    }

    // A list that cannot be read whole (an unknown tag, a SHA-1 cut short)
    // is kept through starts and shown; its readable files still go back.
    void aDamagedListIsKept()
    {
        const QByteArray original = Fixtures::readFile(cfg());
        QCOMPARE(run({"fatigue", "off"}).code, 0);
        const QString list = commandStore().folder() + "/entries/1.txt";
        QVERIFY(Fixtures::writeFile(list, Fixtures::readFile(list) + "saltmere-unknown\tx\n" +
                                              "saltmere-after\tgame\tdata%2FCfg%2Fbasic.cfg\t1\t3\tabc\n"));
        QCOMPARE(run({"fatigue", "status"}).code, 0);
        QVERIFY(QFileInfo::exists(list));
        const Run listed = run({"history", "list"});
        QVERIFY2(listed.out.contains("关闭船员疲劳（清单已损坏）"), listed.out.constData());
        QCOMPARE(run({"backups", "restore", "1"}).code, 0);
        QCOMPARE(Fixtures::readFile(cfg()), original);
    }

    // A damaged object is never put back: its SHA-1 is checked.
    void aDamagedObjectIsRefused()
    {
        QCOMPARE(run({"fatigue", "off"}).code, 0);
        const BackupStore backups = commandStore();
        const BackupStore::Entry e = backups.runs().value(0).files.value(0);
        QByteArray bytes = Fixtures::readFile(e.copy);
        bytes[bytes.size() - 1] = char(bytes[bytes.size() - 1] ^ 1);
        QVERIFY(Fixtures::writeFile(e.copy, bytes));
        const QByteArray now = Fixtures::readFile(cfg());
        for (const QStringList &args : {QStringList{"history", "undo"}, QStringList{"backups", "restore", "1"}}) {
            const Run r = run(args);
            QCOMPARE(r.code, 1);
            QCOMPARE(Fixtures::readFile(cfg()), now);
        }
    }

    // An action of a process that died: at the next action its entry goes
    // when the file still holds what it kept, and is finished with what the
    // file holds otherwise, under the player's words; no entry is left
    // without its record.
    void anAbandonedEntry_data()
    {
        QTest::addColumn<QString>("crash");
        QTest::newRow("before the file changed") << "crash:1:rename:" + game();
        QTest::newRow("after the file changed") << "crash:2:rename:/entries/";
    }

    void anAbandonedEntry()
    {
        QFETCH(QString, crash);
        QCOMPARE(run({"fatigue", "off"}).code, 0);
        const QByteArray off = Fixtures::readFile(cfg());
        QCOMPARE(run({"fatigue", "on"}, crash).code, 86);
        const bool changed = Fixtures::readFile(cfg()) != off;
        QCOMPARE(run({"replace", "torpedo", "raise"}).code, 0);
        const QList<BackupStore::Run> all = commandStore().runs();
        QCOMPARE(all.size(), changed ? 3 : 2);
        if (changed)
            QCOMPARE(all[1].words, QString("开启船员疲劳"));
        for (const BackupStore::Run &r : all)
            for (const BackupStore::Entry &e : r.files)
                QVERIFY2(e.after, qPrintable(r.name + " " + e.label()));
        const QStringList marks = QDir(commandStore().folder() + "/entries").entryList({"*.open-*"}, QDir::Files);
        QCOMPARE(marks, QStringList());
    }
};

QTEST_GUILESS_MAIN(TestHistory)
#include "test_history.moc"
