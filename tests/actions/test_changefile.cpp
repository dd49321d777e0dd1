// Change files: a player's changes carried from one game folder to another,
// key by key, with conflicts shown and bad files refused before any write.
#include "actions/changefile.h"
#include "actions/gameedit.h"
#include "actions/told.h"
#include "actions/replacements.h"
#include "demo/demodata.h"
#include "profile/profiledocument.h"
#include "storage/folders.h"
#include "support/fixtures.h"
#include "support/program.h"

#include <QtTest>

#include <functional>

namespace {
// Sessions, parses and the change file reader all get this one code page. The row "beyond the code
// page" in badFiles_data depends on it, because GBK has no code for the emoji used there.
const CodePage gbk = *CodePage::byName("GBK");
const QString basicCfg = "data/Cfg/basic.cfg";
// Relative to the careers folder. The part before the slash is the career's name, which
// exportedFromTheHistory also passes to the crew command, so the two must stay the same.
const QString crewFile = QString::fromUtf8("王海/Crew_Career_1.cfg");

using Folders = QMap<QString, QByteArray>; // "game/…" and "careers/…"

// Holds bare pointers and owns nothing. The lists passed to setEach are built from string
// literals, which outlive the call.
struct Value {
    const char *section, *key, *value;
};
// Values of basic.cfg stored one after another, as one action; the first
// failure stops the rest.
Result<void> setEach(GameEdit &e, std::initializer_list<Value> values)
{
    // Values ahead of a failing one have already gone through e.set by the time the failure is
    // returned; there is no rollback here. The caller, step, turns a failure into qFatal.
    for (const Value &v : values)
        if (auto stored = e.set(v.section, v.key, v.value, basicCfg); stored.failed())
            return stored;
    return {};
}

QByteArray header()
{
    return "# saltmere-changes 1\n# program 1.0\n# game demo\n# time 2026-12-18T09:00:00\n# step 修改\n";
}
} // namespace

// Drives change files from both ends: through the ChangeFile functions in this process, and
// through the command line program started by run. Most tests call freshGames first, let changes
// happen on game "a" or write a change file by hand, apply it to game "b", and compare snapshots
// of whole folders. Games, change files and the program's data all live under m_dir, so what one
// test leaves is there for the next until freshGames clears it.
class TestChangeFile : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Each game has its own folder under m_dir with "game" and "careers" side by side, so removing
    // m_dir/b drops both parts of game "b" and leaves "a", the data folder and the change files
    // alone.
    QString game(const QString &which) const { return m_dir.filePath(which + "/game"); }
    QString careers(const QString &which) const { return m_dir.filePath(which + "/careers"); }
    // Reads both folders into one map whose keys begin with "game/" or "careers/". step relies on
    // that prefix to tell the area again, and the sorted map lets tests compare keys() lists
    // directly.
    Folders snapshot(const QString &which) const
    {
        Folders out;
        for (const auto &[name, dir] : {std::pair{"game/", game(which)}, std::pair{"careers/", careers(which)}}) {
            const auto files = Fixtures::snapshot(dir);
            for (auto it = files.begin(); it != files.end(); ++it)
                out.insert(name + it.key(), it.value());
        }
        return out;
    }
    // Opens a new session at each call, so it sees the files as they are now. The data folder is
    // the one that run passes to the program, and both games share it.
    GameEdit edit(const QString &which) const
    {
        return GameEdit(ProfileSession(game(which), gbk, StorageFolders(m_dir.filePath("data"))));
    }
    // DemoData hands back something that is empty on success, hence the isEmpty test.
    bool makeGame(const QString &which) const
    {
        return DemoData::writeGameFolder(game(which), careers(which)).isEmpty();
    }
    // One action on game `which`, as the history records it: each file it
    // changed, before and after.
    ChangeFile::Step step(const QString &which, const QString &words,
                          const std::function<Result<void>(GameEdit &)> &action)
    {
        // Must be read before the action runs, since the step is worked out purely from the
        // difference between two snapshots.
        const Folders before = snapshot(which);
        GameEdit e = edit(which);
        // The edit is ended before the second snapshot, so whatever end() still writes counts as
        // part of the step. If the action fails, end() is skipped, and qFatal stops the test
        // program rather than letting later checks work on a half-made step.
        if (action(e).failed() || e.end().failed())
            qFatal("the action failed");
        const Folders after = snapshot(which);
        ChangeFile::Step s{words, {}};
        QSet<QString> paths;
        // The union of both key lists, so a file that the action created or deleted is looked at
        // too. QSet has no fixed order, so the files within a step come in no particular order.
        for (const QString &p : before.keys() + after.keys())
            paths.insert(p);
        for (const QString &p : paths) {
            // Comparing contents alone is not enough: value() gives an empty array for a missing
            // path, so a newly created empty file would look unchanged. The contains() comparison
            // tells the two apart.
            if (before.value(p) == after.value(p) && before.contains(p) == after.contains(p))
                continue;
            // Cuts at the first slash only. "careers/王海/Crew_Career_1.cfg" has it at index 7, so
            // relative becomes "王海/Crew_Career_1.cfg", with the career's name kept.
            const qsizetype slash = p.indexOf(u'/');
            ChangeFile::FileVersions f;
            f.area = p.startsWith("game/") ? BackupArea::Game : BackupArea::Careers;
            f.relative = p.mid(slash + 1);
            // A file that did not exist keeps before unset, and one that was deleted keeps after
            // unset, which is different from holding empty contents.
            if (before.contains(p))
                f.before = before.value(p);
            if (after.contains(p))
                f.after = after.value(p);
            s.files << f;
        }
        return s;
    }
    QString crewPath(const QString &which) const { return careers(which) + u'/' + crewFile; }
    // The player's changes on game "a": values changed (one of them twice,
    // one back to what it was), keys and a section added, texts that need
    // escaping, a career's key, a whole file from a pack.
    QList<ChangeFile::Step> playerChanges()
    {
        const QString crew = crewPath("a");
        return {
            step("a", "鱼雷", [](GameEdit &e) {
                // These are intermediate values for two of the keys: ForeTube01 goes 1, 7, 8 over
                // the two steps and must come out as 1→8, while Version goes 1.03, 2.0, 1.03 and
                // must drop out. ForeTubes is touched once.
                return setEach(e, {{"SUBMARINE_AMMO0", "ForeTube01", "7"},
                                   {"SUBMARINE_AMMO3", "ForeTubes", "9"},
                                   {"GLOBAL", "Version", "2.0"}});
            }),
            step("a", "再改", [](GameEdit &e) {
                // "Tabbed" holds a real tab and one backslash, the characters the tab-separated
                // format has to escape. "Word" holds the text "absent", which the format also uses
                // as its mark for a missing key. Year0 brings in text outside ASCII.
                return setEach(e, {{"SUBMARINE_AMMO0", "ForeTube01", "8"},
                                   {"GLOBAL", "Version", "1.03"},
                                   {"MY_SECTION", "Tabbed", "a\tb\\c"},
                                   {"MY_SECTION", "Word", "absent"},
                                   {"SUBMARINE_AMMO1", "Year0", "1939年10月"}});
            }),
            step("a", "船员",
                 [crew](GameEdit &e) { return e.set("CREW_MEMBER_1", "HitPoints", "999", crew); }),
            step("a", "VIIC 装甲加强",
                 [](GameEdit &e) {
                     // Replaces a whole file from a pack instead of setting keys, which is what
                     // gives collect a block line to produce.
                     return Replacements::apply(e, Replacements::Kind::ArmourRaise, GameFiles::Boat::VIIC);
                 }),
        };
    }
    // Collects the changes made on "a", then sends them through write and read before returning
    // them. Tests therefore work with what survives the text format, and a value lost in escaping
    // shows up in all of them.
    ChangeFile::Changes exported()
    {
        ChangeFile::Collected c = ChangeFile::collect(playerChanges(), game("a"), gbk);
        // Anything that collect could not carry is printed as a warning and does not stop the test
        // here; the comparisons in the calling test decide.
        if (!c.left.isEmpty())
            qWarning() << uncarriedTexts(c.left);
        c.changes.program = "1.0";
        c.changes.game = "game";
        c.changes.time = QDateTime(QDate(2026, 12, 18), QTime(9, 0));
        const ChangeFile::Read back = ChangeFile::read(ChangeFile::write(c.changes), gbk);
        if (!back.changes)
            qFatal("%s", qPrintable(refusalText(back.refusal)));
        return *back.changes;
    }
    // Plans and applies on game `which`; false when refused or failed.
    bool applyOn(const QString &which, const ChangeFile::Changes &changes, const QList<bool> &mine = {},
                 ChangeFile::Plan *planned = nullptr)
    {
        // The same edit is used for the plan and for the apply, so both work within one session.
        GameEdit e = edit(which);
        const ChangeFile::Plan plan = ChangeFile::plan(e, changes, careers(which));
        // Copied out before the apply, so the caller can inspect the plan even when it was refused
        // and this function returns false.
        if (planned)
            *planned = plan;
        const Result<void> done = ChangeFile::apply(e, plan, mine, careers(which), "mine.txt");
        // end() stands on the left so that it runs whether or not the apply succeeded. With the
        // operands swapped, a failed apply would leave the edit without its end() call.
        return e.end().ok() && done.ok();
    }
    // Expects at least two arguments, the command and its subcommand, because at(1) is read
    // without a check on the length. The careers folder is added after the caller's own options,
    // and the fault text is handed on as it is.
    Fixtures::Run run(const QString &which, const QStringList &args, const QString &fault = QString())
    {
        return Fixtures::runEdit(QStringList{args.first(), args.at(1)} + args.mid(2) +
                                     QStringList{"--careers-dir", careers(which)},
                                 fault, m_dir.filePath("data"), game(which));
    }

    // Two demo games, "a" where the player made the changes and "b" where
    // they go; only for the tests that need them (the bad files do not).
    bool freshGames()
    {
        // removeRecursively deletes m_dir itself as well, so it has to be made again before the
        // games are written. The shared data folder goes with it, which is why tests can number
        // history entries from 1.
        return QDir(m_dir.path()).removeRecursively() && QDir().mkpath(m_dir.path()) && makeGame("a") &&
               makeGame("b");
    }

private slots:

    // What the entries changed, once per key from first old to last new;
    // what ends as it began is left out.
    void collectsEachKeyOnce()
    {
        QVERIFY(freshGames());
        const ChangeFile::Changes c = exported();
        QStringList keys;
        // All five texts go into a single arg call, which fills the places in one pass, so a "%1"
        // inside a value would not be replaced by a later argument.
        for (const ChangeFile::KeyLine &k : c.keys)
            keys << QStringLiteral("%1 [%2] %3 %4→%5")
                        .arg(k.file, k.section, k.key, changeValueText(k.old), changeValueText(k.now));
        // The order is checked too, and it is not that of the set calls: Year0 was set after the
        // two MY_SECTION keys but stands before them. GLOBAL Version is missing because it ended
        // at the 1.03 it began with.
        QCOMPARE(keys, (QStringList{
                           "data/Cfg/basic.cfg [SUBMARINE_AMMO0] ForeTube01 1→8",
                           "data/Cfg/basic.cfg [SUBMARINE_AMMO3] ForeTubes 5→9",
                           "data/Cfg/basic.cfg [SUBMARINE_AMMO1] Year0 1939年9月→1939年10月",
                           "data/Cfg/basic.cfg [MY_SECTION] Tabbed （没有这个键）→a\tb\\c",
                           "data/Cfg/basic.cfg [MY_SECTION] Word （没有这个键）→absent",
                           crewFile + " [CREW_MEMBER_1] HitPoints 101→999",
                       }));
        QCOMPARE(c.steps, (QStringList{"鱼雷", "再改", "船员", "VIIC 装甲加强"}));
        // Needed before the loop, which would pass without checking anything if there were no
        // blocks.
        QVERIFY(!c.blocks.isEmpty());
        for (const ChangeFile::BlockLine &b : c.blocks)
            QCOMPARE(b.pack, "UboatD.dat");
        const QByteArray text = ChangeFile::write(c);
        // In the file the tab becomes backslash and t, and the backslash is doubled. The bare
        // "absent" in the field before it is the mark for a key that did not exist.
        QVERIFY2(text.contains("\tMY_SECTION\tTabbed\tabsent\ta\\tb\\\\c\n"), text.constData());
        // Here the new value is the real word "absent", so it is written with a backslash in
        // front. Without that, reading it back would turn the added key into a removal.
        QVERIFY(text.contains("\tWord\tabsent\t\\absent\n"));
    }

    // Exported from one game, applied to a fresh one: the same files to the
    // byte. After a mod update changed other keys of the fresh basic.cfg,
    // those stay as the update left them.
    void roundTrip_data()
    {
        QTest::addColumn<bool>("modUpdate");
        QTest::newRow("fresh game") << false;
        QTest::newRow("after a mod update") << true;
    }
    void roundTrip()
    {
        QVERIFY(freshGames());
        QFETCH(bool, modUpdate);
        // Runs the player's changes on "a" as a side effect, which is why snapshot("a") further
        // down can serve as the expected result.
        const ChangeFile::Changes changes = exported();
        const QString cfgB = game("b") + u'/' + basicCfg;
        // The update touches ForeTube02, a neighbour of a changed key, and Version, which the
        // player changed and put back. Neither has a line in the change file, so both must keep
        // the update's values, 6 and 1.04, and neither may cause a conflict.
        if (modUpdate) {
            ProfileDocument doc = ProfileDocument::parse(Fixtures::readFile(cfgB), gbk);
            QVERIFY(!doc.setValue("SUBMARINE_AMMO0", "ForeTube02", "6").failed());
            QVERIFY(!doc.setValue("GLOBAL", "Version", "1.04").failed());
            QVERIFY(Fixtures::writeFile(cfgB, doc.serialize()));
        }
        // Read after the optional update and before the apply, because it is the base on which the
        // expected file is built.
        const QByteArray updated = Fixtures::readFile(cfgB);
        ChangeFile::Plan plan;
        QVERIFY(applyOn("b", changes, {}, &plan));
        // Every item has to be a plain Write, in the updated game as well, since each changed key
        // still holds its old value there.
        QCOMPARE(plan.count(ChangeFile::Item::State::Write), plan.items.size());
        Folders expected = snapshot("a");
        // After an update, "a" no longer shows the right basic.cfg, so the expected one is made by
        // setting the changed keys on the updated text. The area check leaves out the crew key,
        // which belongs to another file. Reading k.now directly is fine because none of the
        // exported keys is a removal.
        if (modUpdate) {
            ProfileDocument doc = ProfileDocument::parse(updated, gbk);
            for (const ChangeFile::KeyLine &k : changes.keys)
                if (k.area == BackupArea::Game)
                    QVERIFY(!doc.setValue(k.section, k.key, *k.now).failed());
            expected.insert("game/" + basicCfg, doc.serialize());
        }
        const Folders b = snapshot("b");
        // The lists of paths are compared first. The loop below only walks the files of "b", so it
        // would not notice one that is missing there.
        QCOMPARE(b.keys(), expected.keys());
        for (const QString &path : b.keys())
            QVERIFY2(b.value(path) == expected.value(path), qPrintable(path));
        // Applied again: everything is there already, nothing is written.
        QVERIFY(applyOn("b", changes, {}, &plan));
        QCOMPARE(plan.count(ChangeFile::Item::State::Already), plan.items.size());
        // The edit counts as successful even with nothing to do, and b was taken before this
        // second apply, so any rewritten content would show here.
        QCOMPARE(snapshot("b"), b);
    }

    // Each key by what the file holds now, and each choice for a conflict.
    void conflicts_data()
    {
        QTest::addColumn<QByteArray>("line"); // old and new of ForeTube01
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("takeMine");
        QTest::addColumn<QString>("result"); // ForeTube01 after the apply
        using S = ChangeFile::Item::State;
        // ForeTube01 is 1 in the demo game, and the rows differ in how their line relates to that.
        // Here old is 1, so the key is untouched and 8 can be written.
        QTest::newRow("holds the old value") << QByteArray("1\t8") << int(S::Write) << false << "8";
        // The current 1 matches the new value, so the item counts as done even though the old
        // value, 5, does not match.
        QTest::newRow("holds the new value") << QByteArray("5\t1") << int(S::Already) << false << "1";
        // The current 1 is neither the old 5 nor the new 8. With no choice made for it, the key
        // stays at 1.
        QTest::newRow("conflict, keep now") << QByteArray("5\t8") << int(S::Conflict) << false << "1";
        QTest::newRow("conflict, take mine") << QByteArray("5\t8") << int(S::Conflict) << true << "8";
        // The player added this key where there was none, but here it exists with 1. That is a
        // conflict and not a write, so an existing value is not overwritten unasked.
        QTest::newRow("added, was absent") << QByteArray("absent\t8") << int(S::Conflict) << false << "1";
        // A removal is skipped even though takeMine is true, and the apply as a whole still
        // succeeds.
        QTest::newRow("removed: not done here") << QByteArray("1\tabsent") << int(S::Skipped) << true << "1";
    }
    void conflicts()
    {
        QVERIFY(freshGames());
        QFETCH(QByteArray, line);
        QFETCH(int, state);
        QFETCH(bool, takeMine);
        QFETCH(QString, result);
        // The second line adds a key that the demo game lacks. It shows that a conflict or a
        // skipped line does not keep the other items from being written.
        const QByteArray text = header() + "key\tgame\tdata/Cfg/basic.cfg\tSUBMARINE_AMMO0\tForeTube01\t" + line +
                                "\nkey\tgame\tdata/Cfg/basic.cfg\tNEW\tKey\tabsent\tv\n";
        const ChangeFile::Read read = ChangeFile::read(text, gbk);
        QVERIFY2(read.changes, qPrintable(refusalText(read.refusal)));
        ChangeFile::Plan plan;
        // The choices go by item position. The second one is false, yet NEW/Key is written all the
        // same, since a choice matters for a conflict and not for a plain write.
        QVERIFY(applyOn("b", *read.changes, {takeMine, false}, &plan));
        QCOMPARE(int(plan.items[0].state), state);
        // The value found in the game is reported in every state, including Already and Skipped.
        QCOMPARE(plan.items[0].current, std::optional<QString>("1"));
        QCOMPARE(int(plan.items[1].state), int(ChangeFile::Item::State::Write));
        const ProfileDocument doc = ProfileDocument::parse(Fixtures::readFile(game("b") + u'/' + basicCfg), gbk);
        QCOMPARE(doc.value("SUBMARINE_AMMO0", "ForeTube01"), std::optional<QString>(result));
        QCOMPARE(doc.value("NEW", "Key"), std::optional<QString>("v"));
    }

    // A career or a pack block that is not here refuses the whole file:
    // nothing is written, not even the lines that could be.
    void refusedHereWritesNothing_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a career not here") << QByteArray("key\tcareers\tNobody/Crew_Career_1.cfg\tA\tB\t1\t2\n")
                                           << "这里没有存档“Nobody”";
        // The block number comes from the pack table, so the line passes the reader's check of
        // block against file. The refusal then has to come from planning, where the pack is looked
        // for on disk.
        QTest::newRow("a pack not here") << QByteArray("block\tgame\tdata/Submarine/NSS_Uboat7c/NSS_Uboat7c.zon\tUboatD.dat\t")
                                                + QByteArray::number(*GameFiles::Packs::blockOf(GameFiles::Boat::VIIC)) + "\n"
                                         << "这里的数据包 UboatD.dat 里没有这个文件的版本";
        // The expected text holds a full path with native separators. It can be built before the
        // games exist, because game() only joins names under m_dir.
        QTest::newRow("a folder not here") << QByteArray("key\tgame\tdata/Nowhere/x.cfg\tA\tB\tabsent\t2\n")
                                           << "这里没有文件夹 " + QDir::toNativeSeparators(game("b") + "/data/Nowhere");
    }
    void refusedHereWritesNothing()
    {
        QVERIFY(freshGames());
        QFETCH(QByteArray, line);
        QFETCH(QString, reason);
        // This is what makes the pack row fail. The other two rows are refused for a missing
        // career or folder, whatever packs are there.
        QVERIFY(QFile::remove(game("b") + "/UboatD.dat"));
        // The Version line could be written on its own, 1.03 being its current value. If an apply
        // wrote items as it went, this key would change before the bad line stopped it.
        const ChangeFile::Read read =
            ChangeFile::read(header() + "key\tgame\tdata/Cfg/basic.cfg\tGLOBAL\tVersion\t1.03\t3\n" + line, gbk);
        // Reading has to succeed: the lines are well formed, and only this particular game lacks
        // what they name.
        QVERIFY2(read.changes, qPrintable(refusalText(read.refusal)));
        const Folders before = snapshot("b");
        ChangeFile::Plan plan;
        QVERIFY(!applyOn("b", *read.changes, {}, &plan));
        QVERIFY(plan.refused());
        // The plan still lists both items after a refusal, so the reason can be shown beside the
        // item it belongs to.
        QCOMPARE(plan.items.size(), 2);
        const auto refused = std::find_if(plan.items.begin(), plan.items.end(), [](const ChangeFile::Item &i) {
            return i.state == ChangeFile::Item::State::Refused;
        });
        QVERIFY(refused != plan.items.end());
        QCOMPARE(changeItemReason(*refused), reason);
        QCOMPARE(snapshot("b"), before);
    }

    // Bad change files, each refused with its line and why.
    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("reason");
        const QByteArray h = header(); // lines 1–5
        // Ends with the tab after the old value, so a row completes the line by adding the new
        // value and a newline.
        const QByteArray k = "key\tgame\tdata/Cfg/basic.cfg\tGLOBAL\tVersion\t1.03\t";
        QTest::newRow("not ours") << QByteArray("[GLOBAL]\r\nVersion=1\r\n") << 1 << "不是本程序的修改文件";
        QTest::newRow("empty") << QByteArray() << 1 << "不是本程序的修改文件";
        QTest::newRow("a newer format") << QByteArray("# saltmere-changes 2\n") << 1 << "不认识";
        QTest::newRow("cut in a line") << h + k + "2\n" + k.left(20) << 7 << "截断";
        // All the fields are there and only the final newline is missing. It must be refused, as
        // "2" might be the start of a longer value such as "2.0".
        QTest::newRow("cut at a line's end") << h + k + "2" << 6 << "截断";
        QTest::newRow("missing fields") << h + "key\tgame\tdata/Cfg/basic.cfg\tGLOBAL\tVersion\t1.03\n" << 6
                                        << "缺少字段";
        QTest::newRow("too many fields") << h + k + "2\t3\n" << 6 << "字段过多";
        QTest::newRow("an unknown line") << h + "delete\tgame\n" << 6 << "不认识的一行";
        QTest::newRow("an unknown area") << h + "key\tsaves\tdata/Cfg/basic.cfg\tA\tB\t1\t2\n" << 6 << "区域";
        QTest::newRow("up and out") << h + "key\tgame\t../basic.cfg\tA\tB\t1\t2\n" << 6 << "之外";
        // The first ".." cancels "data" and the second climbs above the game folder, so looking
        // only at the start of the path would miss it.
        QTest::newRow("up and out inside") << h + "key\tgame\tdata/../../x.cfg\tA\tB\t1\t2\n" << 6 << "之外";
        QTest::newRow("out of the careers") << h + "key\tcareers\t../x/a.cfg\tA\tB\t1\t2\n" << 6 << "存档文件夹之外";
        QTest::newRow("absolute") << h + "key\tgame\t/etc/x.cfg\tA\tB\t1\t2\n" << 6 << "绝对路径";
        QTest::newRow("a drive") << h + "key\tgame\tC:/x.cfg\tA\tB\t1\t2\n" << 6 << "盘符";
        // Four backslashes in the literal are two in the file, which is the escape for one. The
        // path is therefore refused for the backslash it holds after unescaping, and not for a bad
        // escape.
        QTest::newRow("backslashes") << h + "key\tgame\tdata\\\\Cfg\\\\basic.cfg\tA\tB\t1\t2\n" << 6 << "反斜杠";
        QTest::newRow("a career without its name") << h + "key\tcareers\ta.cfg\tA\tB\t1\t2\n" << 6 << "哪个存档";
        QTest::newRow("not a profile file") << h + "key\tgame\tdata/x.dat\tA\tB\t1\t2\n" << 6 << "不是配置文件";
        QTest::newRow("a section with a line break") << h + "key\tgame\ta.cfg\tA\\nB\tB\t1\t2\n" << 6 << "换行";
        QTest::newRow("a key with a line break") << h + "key\tgame\ta.cfg\tA\tB\\r\t1\t2\n" << 6 << "换行";
        // Unescaped, the value would be "2", a line break and "[X]". Stored in a profile file,
        // that would begin a new section.
        QTest::newRow("a value with a line break") << h + k + "2\\r\\n[X]\n" << 6 << "换行";
        QTest::newRow("a section with ]") << h + "key\tgame\ta.cfg\tA]\tB\t1\t2\n" << 6 << "节名";
        QTest::newRow("a key with =") << h + "key\tgame\ta.cfg\tA\tB=\t1\t2\n" << 6 << "键名";
        QTest::newRow("beyond the code page") << h + k + "2\n" + k + "\xf0\x9f\x98\x80\n" << 7 << "代码页 GBK";
        QTest::newRow("a bad escape") << h + k + "\\q\n" << 6 << "转义";
        QTest::newRow("not UTF-8") << h + k + "\xff\n" << 6 << "UTF-8";
        QTest::newRow("a key twice") << h + k + "2\n" + "key\tgame\tdata/cfg/BASIC.cfg\tglobal\tversion\t1\t3\n" << 7
                                     << "与第 6 行是同一个键";
        QTest::newRow("an unknown pack") << h + "block\tgame\tdata/x.zon\tother.dat\t0\n" << 6 << "数据包";
        QTest::newRow("a block beyond the pack") << h + "block\tgame\tdata/x.zon\tUboatD.dat\t999\n" << 6 << "没有第 999 块";
        // Block 0 exists in the pack, unlike 999 in the row above, but belongs to a file other
        // than data/x.zon.
        QTest::newRow("a block of another file") << h + "block\tgame\tdata/x.zon\tUboatD.dat\t0\n" << 6 << "不是 data/x.zon";
    }
    // Works on bytes in memory, so no games are needed. Rows give a fragment of the reason, and
    // refusalText must put the line number in front of it.
    void badFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, line);
        QFETCH(QString, reason);
        const ChangeFile::Read read = ChangeFile::read(bytes, gbk);
        QVERIFY(!read.changes);
        QCOMPARE(read.refusal.line, line);
        QVERIFY2(refusalReason(read.refusal).contains(reason), qPrintable(refusalReason(read.refusal)));
        QVERIFY(refusalText(read.refusal).startsWith(QStringLiteral("第 %1 行：").arg(line)));
    }

    // Scripts: a conflict without a settling option is exit 1 and the list,
    // with nothing written; --dry-run writes nothing; each option settles.
    void scriptConflicts_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("conflictValue"); // ForeTube01 after the run
        QTest::newRow("no option") << QStringList() << 1 << false << "1";
        QTest::newRow("take mine") << QStringList{"--take-mine"} << 0 << true << "8";
        QTest::newRow("keep theirs") << QStringList{"--keep-theirs"} << 0 << true << "1";
        // The option settles the conflict, so the exit code is 0, but the dry run still keeps the
        // value at 1. In the next row the conflict is left open and the code is 1, as it would be
        // without --dry-run.
        QTest::newRow("dry run") << QStringList{"--dry-run", "--take-mine"} << 0 << false << "1";
        QTest::newRow("dry run with a conflict") << QStringList{"--dry-run"} << 1 << false << "1";
    }
    void scriptConflicts()
    {
        QFETCH(QStringList, options);
        QFETCH(int, code);
        QFETCH(bool, written);
        QFETCH(QString, conflictValue);
        QVERIFY(freshGames());
        const QString file = m_dir.filePath("mine.txt");
        // One conflict (5 → 8 where the game has 1), one plain write and one career key, so each
        // row shows what becomes of the others when the conflict is or is not settled.
        QVERIFY(Fixtures::writeFile(file, header() +
                                              "key\tgame\tdata/Cfg/basic.cfg\tSUBMARINE_AMMO0\tForeTube01\t5\t8\n"
                                              "key\tgame\tdata/Cfg/basic.cfg\tGLOBAL\tVersion\t1.03\t2.0\n"
                                              "key\tcareers\t" + crewFile.toUtf8() +
                                              "\tCREW_MEMBER_1\tHitPoints\t101\t999\n"));
        const Folders before = snapshot("b");
        const Fixtures::Run r = run("b", QStringList{"changes", "apply", file} + options);
        QVERIFY2(r.code == code, r.err.constData());
        const QString out = QString::fromUtf8(r.out);
        // Checked ahead of the early return, so the list has to be printed in every row, for
        // settled conflicts and dry runs too.
        QVERIFY2(out.contains("conflict\tgame:data/Cfg/basic.cfg [SUBMARINE_AMMO0] ForeTube01：5 → 8，现在是 1"),
                 r.out.constData());
        QVERIFY(out.contains("write\tgame:data/Cfg/basic.cfg [GLOBAL] Version：1.03 → 2.0"));
        // Comparing everything also proves that Version and HitPoints, which had no conflict, were
        // held back along with the conflicting key.
        if (!written) {
            QCOMPARE(snapshot("b"), before);
            return;
        }
        const ProfileDocument cfg = ProfileDocument::parse(Fixtures::readFile(game("b") + u'/' + basicCfg), gbk);
        QCOMPARE(cfg.value("SUBMARINE_AMMO0", "ForeTube01"), std::optional<QString>(conflictValue));
        // These two hold for both settling options: keeping the other value concerns the conflict
        // alone, and the remaining lines are still applied.
        QCOMPARE(cfg.value("GLOBAL", "Version"), std::optional<QString>("2.0"));
        const ProfileDocument crew = ProfileDocument::parse(Fixtures::readFile(crewPath("b")), gbk);
        QCOMPARE(crew.value("CREW_MEMBER_1", "HitPoints"), std::optional<QString>("999"));
    }

    // Through the history: entries made by the program on one game,
    // exported by number, applied to a fresh game: its files as the first
    // game's, a crew backup that the first game made anew equal key by key.
    void exportedFromTheHistory()
    {
        QVERIFY(freshGames());
        // Three separate runs of the program, each leaving one entry in the history of "a",
        // numbered 1 to 3. The second replaces a file from a pack; the exports below refer to them
        // by number.
        for (const QStringList &action : {QStringList{"fatigue", "off"}, QStringList{"replace", "armour", "raise", "VIIC"},
                                          QStringList{"crew", "invincible", QString::fromUtf8("王海"), "1"}})
            QCOMPARE(run("a", action).code, 0);
        const QString file = m_dir.filePath("mine.txt");
        const Fixtures::Run exported = run("a", {"changes", "export", "--since", "1", file});
        QVERIFY2(exported.code == 0, exported.err.constData());
        QVERIFY2(QString::fromUtf8(exported.out).contains("已导出"), exported.out.constData());
        const QByteArray text = Fixtures::readFile(file);
        // The steps keep the order of the entries, with the words the history shows for them.
        QVERIFY(text.contains("# step 关闭船员疲劳\n# step VIIC 装甲加强\n"));
        QVERIFY(text.contains("\tUboatD.dat\t3\n"));
        const Fixtures::Run applied = run("b", {"changes", "apply", file});
        QVERIFY2(applied.code == 0, applied.err.constData());
        const Folders a = snapshot("a"), b = snapshot("b");
        QCOMPARE(b.keys(), a.keys());
        for (const QString &path : a.keys()) {
            // These crew backups are made anew on each game and may differ in their bytes, so
            // their entries are compared in order as "section/key=value" texts.
            if (path.endsWith(".caa")) {
                const auto keysOf = [](const QByteArray &bytes) {
                    QStringList out;
                    for (const ProfileDocument::Entry &e : ProfileDocument::parse(bytes, gbk).entries())
                        out << e.section + u'/' + e.key + u'=' + e.value;
                    return out;
                };
                QCOMPARE(keysOf(b.value(path)), keysOf(a.value(path)));
                continue;
            }
            QVERIFY2(b.value(path) == a.value(path), qPrintable(path));
        }
        // One entry: the whole file taken back by one undo.
        const Fixtures::Run list = run("b", {"history", "list"});
        QCOMPARE(list.out.count('\n'), 1);
        QVERIFY2(QString::fromUtf8(list.out).contains("应用修改文件：mine.txt"), list.out.constData());

        // Only the second entry; an entry that is not there.
        QCOMPARE(run("a", {"changes", "export", "2", file}).code, 0);
        // The second entry is the armour replacement, which is carried as a block line. A key line
        // here would mean that another entry had been exported too.
        QVERIFY(!Fixtures::readFile(file).contains("key\t"));
        QCOMPARE(run("a", {"changes", "export", "9", file}).code, 1);
    }

    // A bad change file by script: exit 1, its line and why, nothing written.
    void scriptRefusesABadFile()
    {
        QVERIFY(freshGames());
        const QString file = m_dir.filePath("bad.txt");
        QVERIFY(Fixtures::writeFile(file, header() + "key\tgame\tdata/Cfg/basic.cfg\tGLOBAL\tVersion\t1.03\t2.0\n"
                                                     "key\tgame\t../x.cfg\tA\tB\t1\t2\n"));
        const Folders before = snapshot("b");
        const Fixtures::Run r = run("b", {"changes", "apply", file});
        QCOMPARE(r.code, 1);
        QVERIFY2(QString::fromUtf8(r.err).contains("第 7 行：文件路径“../x.cfg”指向游戏目录之外"), r.err.constData());
        QCOMPARE(snapshot("b"), before);
    }

    // A file that cannot be read while the apply is planned: exit 1, the
    // failure told once with its file and cause, nothing written.
    void scriptTellsAnUnreadableFileOnce()
    {
        QVERIFY(freshGames());
        const QString file = m_dir.filePath("block.txt");
        const QString target = "data/Submarine/NSS_Uboat7c/NSS_Uboat7c.zon";
        QVERIFY(Fixtures::writeFile(file, header() + "block\tgame\t" + target.toUtf8() + "\tUboatD.dat\t3\n"));
        const Folders before = snapshot("b");
        // The fault makes reading the target file fail with EIO. The file itself is present and
        // the block line is valid, so the failure can come from nothing but that read.
        const Fixtures::Run r = run("b", {"changes", "apply", file}, "fail:1:EIO:read:NSS_Uboat7c.zon");
        QCOMPARE(r.code, 1);
        const QString err = QString::fromUtf8(r.err);
        const QString told = QStringLiteral("无法读取文件 %1").arg(QDir::toNativeSeparators(game("b") + u'/' + target));
        QVERIFY2(err.contains(told), r.err.constData());
        QVERIFY2(err.contains("读写错误"), r.err.constData());
        // Guards against the same failure being reported by two layers, for instance once while
        // planning and again when the command ends.
        QVERIFY2(err.count(told) == 1, r.err.constData());
        QCOMPARE(snapshot("b"), before);
    }

    // An apply killed at each of its file calls: after the next start every
    // file is wholly as before or wholly as applied, all of them together,
    // and the history holds its entry exactly when it landed.
    void killedAtEveryFileCall()
    {
        QVERIFY(freshGames());
        const QString file = m_dir.filePath("mine.txt");
        // Written directly under m_dir, outside the folders of "b" and the data, so it survives
        // the cleaning at the start of each round below.
        const QByteArray mine = ChangeFile::write(exported());
        QVERIFY(Fixtures::writeFile(file, mine));
        const Folders before = snapshot("b");
        // A complete apply without a crash. It gives both the number of file calls and the state
        // that counts as fully applied.
        const Fixtures::Run counted = run("b", {"changes", "apply", file}, "count");
        QVERIFY2(counted.code == 0, counted.err.constData());
        const Folders after = snapshot("b");
        // Without a visible change, the later test for before or after could not tell a landed
        // apply from a lost one.
        QVERIFY(after != before);
        const QRegularExpression callsLine("file calls: (\\d+)");
        const auto match = callsLine.match(QString::fromUtf8(counted.err));
        QVERIFY(match.hasMatch());
        const int calls = match.captured(1).toInt();
        // A floor that keeps the loop from covering next to nothing if the count came out wrong.
        QVERIFY(calls > 5);
        for (const int n : Fixtures::faultCalls(calls)) {
            // Game "b" alone made again, with the program's data (journal, locks).
            QVERIFY(QDir(m_dir.filePath("b")).removeRecursively() && QDir(m_dir.filePath("data")).removeRecursively());
            // before and after were taken from the first "b", so the comparisons rely on makeGame
            // writing the same bytes each time.
            QVERIFY(makeGame("b"));
            const Fixtures::Run killed = run("b", {"changes", "apply", file}, QStringLiteral("crash:%1").arg(n));
            // Exit code 86 shows that the run ended by the planned crash. Any other code means
            // that call n was not reached or that the run failed in another way.
            QVERIFY2(killed.code == 86, qPrintable(QStringLiteral("call %1: %2").arg(n).arg(killed.code)));
            QCOMPARE(run("b", {"fatigue", "status"}).code, 0); // any start finishes what the kill left
            // Taken after the recovery and before "fatigue off", which changes files itself and
            // would match neither snapshot.
            const Folders now = snapshot("b");
            QVERIFY2(now == before || now == after, qPrintable(QStringLiteral("killed at call %1").arg(n)));
            // The history agrees once the next change has looked at what the
            // kill left: the apply's entry when it landed, none when not.
            QCOMPARE(run("b", {"fatigue", "off"}).code, 0);
            const Fixtures::Run list = run("b", {"history", "list"});
            const bool landed = now == after;
            // "fatigue off" adds an entry of its own, so the list has two lines when the apply
            // landed and one when it did not.
            QVERIFY2(list.out.count('\n') == (landed ? 2 : 1),
                     qPrintable(QStringLiteral("killed at call %1: %2").arg(n).arg(QString::fromUtf8(list.out))));
        }
    }

    // Every kind of refusal is said in words of its own, so that none is
    // shown as an empty line or in another kind's words; the line comes first.
    void everyRefusalIsSaid()
    {
        using W = ChangeFile::Refusal::Why;
        QSet<QString> said;
        // Walks the enum by number, so SameKeyTwice has to stay its last value. A reason added
        // after it would not be tested.
        for (int why = 0; why <= int(W::SameKeyTwice); ++why) {
            ChangeFile::Refusal r;
            r.why = W(why);
            // Every field is filled whatever the reason, so each message finds the details it may
            // want to name.
            r.text = "a/b.cfg";
            r.pack = "UboatD.dat";
            r.block = "3";
            r.codePage = "GBK";
            r.wanted = 7;
            r.had = 6;
            r.earlier = 2;
            r.error = Error::of(Error::Kind::Read, "a/b.cfg", Error::Cause::NotThere);
            const QString reason = refusalReason(r);
            QVERIFY2(!reason.isEmpty(), qPrintable(QString::number(why)));
            QVERIFY2(!said.contains(reason), qPrintable(reason));
            said.insert(reason);
            // With no line set, refusalText is the bare reason. Once the line is 12, the same
            // reason follows the prefix.
            QCOMPARE(refusalText(r), reason);
            r.line = 12;
            QCOMPARE(refusalText(r), QStringLiteral("第 12 行：") + reason);
        }
        using I = ChangeFile::Item::Why;
        // Reasons for items are compared among themselves, so one may share its words with a
        // refusal of a file.
        said.clear();
        // Listed by hand, unlike the loop above, so a new item reason has to be added here to be
        // covered.
        for (const I why :
             {I::KeyNotRemoved, I::NoPackVersion, I::NoFolder, I::NoCareersFolder, I::NoCareer}) {
            ChangeFile::Item item;
            item.why = why;
            const QString reason = changeItemReason(item);
            QVERIFY(!reason.isEmpty() && !said.contains(reason));
            said.insert(reason);
        }
        // An item with nothing wrong has no reason to show.
        QCOMPARE(changeItemReason(ChangeFile::Item()), QString());
    }

    // A file of 1 GB is refused by its size, never read into memory.
    void hugeFileRefusedUnread()
    {
        const QString path = m_dir.filePath("huge.txt");
        QFile f(path);
        // The file starts with a valid header and is then stretched to 2^30 bytes, so its
        // beginning gives the reader no cause to refuse it and the size has to be what it objects
        // to.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(header()) > 0 && f.resize(qint64(1) << 30));
        // Closed first, so the header is flushed and the full size is on disk when readFile opens
        // the path.
        f.close();
        const ChangeFile::Read read = ChangeFile::readFile(path, gbk);
        QVERIFY(!read.changes);
        QVERIFY2(refusalReason(read.refusal).contains("超过 16 MB"), qPrintable(refusalReason(read.refusal)));
    }
};

// Runs the tests with a core application and no GUI. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestChangeFile)
#include "test_changefile.moc"
