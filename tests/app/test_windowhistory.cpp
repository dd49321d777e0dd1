#include "actions/basecfg.h"
#include "actions/career.h"
#include "backups/backuppage.h"
#include "host/gameplace.h"
#include "support/gamefiles.h"
#include "ui/filefollower.h"
#include "ui_backuppage.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <functional>

namespace {
// What the player does, or sees, in the window.
using Clicks = std::function<bool(Game &)>;
// What a script does to the files.
using Change = std::function<Result<void>(GameEdit &)>;

CodePage gbk() { return *CodePage::byName(QStringLiteral("GBK")); }

// Another program's change of the game's files, as a script makes it: one
// atomic replacement of each file, outside the window.
bool script(const Game &game, const Change &change)
{
    GameEdit edit(ProfileSession(game.dir(), gbk(), programFolders()));
    return change(edit).ok() && edit.end().ok();
}

struct Stamp {
    QByteArray bytes;
    QDateTime modified;
    bool operator==(const Stamp &o) const { return bytes == o.bytes && modified == o.modified; }
};
Stamp stampOf(const QString &path) { return {Fixtures::readFile(path), QFileInfo(path).lastModified()}; }

// Every file of the game folder and its careers, with its bytes.
QMap<QString, QByteArray> filesOf(const Game &game)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(game.dir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(game.dir()).relativeFilePath(path), Fixtures::readFile(path));
    }
    return files;
}

// The files that differ between two states, for a failure's message.
QString differing(const QMap<QString, QByteArray> &a, const QMap<QString, QByteArray> &b)
{
    QStringList names;
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        if (b.value(it.key()) != it.value() || !b.contains(it.key()))
            names << it.key();
    for (auto it = b.cbegin(); it != b.cend(); ++it)
        if (!a.contains(it.key()))
            names << it.key();
    return names.join(", ");
}
} // namespace

Q_DECLARE_METATYPE(Clicks)
Q_DECLARE_METATYPE(Change)

class TestWindowHistory : public QObject {
    Q_OBJECT
private slots:
    void eachClickSaysWhatItDid_data();
    void eachClickSaysWhatItDid();
    void theWindowFollowsAScript_data();
    void theWindowFollowsAScript();
    void ownWritesAreNoChangeFromOutside();
    void theWindowFollowsTheCommandLine();
    void aChangeBeforeTheWindowIsUpIsShown();
    void aDeadSavesFileGoesOnceTheWindowIsUp();
    void fiveChangesUndoneAndRedoneOneAtATime();
    void anUndoOverAnotherProgramsChangeAsks();
};

void TestWindowHistory::eachClickSaysWhatItDid_data()
{
    QTest::addColumn<Clicks>("clicks");
    QTest::addColumn<QStringList>("words"); // of each action, in order

    // The period choice writes its reserve count back as part of itself.
    QTest::newRow("torpedo type") << Clicks([](Game &g) {
        return g.choose(g.boat()->Combo1, "VIIC") && g.choose(g.boat()->Combo2, "1941年1月") &&
               g.choose(g.boat()->Combo3, "第2鱼雷管") && g.choose(g.boat()->Combo4, "T II (g7e)");
    }) << QStringList{"VIIC 1941年1月 仓储鱼雷数量：9", "VIIC 1941年1月 前鱼雷管 2：T I Fat I → T II (g7e)"};
    QTest::newRow("reserve count") << Clicks([](Game &g) {
        return g.choose(g.boat()->Combo1, "IXB") && g.choose(g.boat()->Combo2, "1943年5月") &&
               g.choose(g.boat()->Combo14, "5");
    }) << QStringList{"IXB 1943年5月 仓储鱼雷数量：10", "IXB 1943年5月 仓储鱼雷数量：5"};
    QTest::newRow("equipment year") << Clicks([](Game &g) {
        return g.choose(g.boat()->Combo12, "声纳") && g.choose(g.boat()->Combo13, "1943") &&
               g.click(g.boat()->Command3);
    }) << QStringList{"声纳 出现在 1943 年"};
    QTest::newRow("fatigue off and back") << Clicks([](Game &g) {
        return g.click(g.weapons()->Check1) && g.click(g.weapons()->Check1);
    }) << QStringList{"关闭船员疲劳", "恢复船员疲劳"};
    // The restored file's marker clears the fatigue box, which writes into
    // the file: still the restore's own action, under its words.
    QTest::newRow("default Basic.cfg") << Clicks([](Game &g) {
        return g.click(g.weapons()->Check1) && g.click(g.boat()->Command1);
    }) << QStringList{"关闭船员疲劳", "恢复默认的 Basic.cfg"};
    // Choosing the gun writes its stored date back: an action named by it,
    // which changes nothing.
    QTest::newRow("deck gun year, month, stocks") << Clicks([](Game &g) {
        return g.choose(g.weapons()->Combo9, "10.5cm SK C/32") && g.choose(g.weapons()->Combo10, "1944") &&
               g.choose(g.weapons()->Combo11, "7") && g.click(g.weapons()->Text1) && g.type(g.weapons()->Text1, "120") &&
               g.click(g.weapons()->Command2);
    }) << QStringList{"10.5cm SK C/32 出现在 1939 年", "10.5cm SK C/32 出现在 1944 年",
                      "10.5cm SK C/32 出现在 7 月", "10.5cm SK C/32 弹药"};
    QTest::newRow("armour") << Clicks([](Game &g) {
        return g.choose(g.weapons()->Combo20, "IXB") && g.click(g.weapons()->Command12) &&
               g.click(g.weapons()->Command11);
    }) << QStringList{"IXB 装甲加强", "IXB 恢复默认装甲"};
    QTest::newRow("speed") << Clicks([](Game &g) {
        return g.choose(g.boat()->Combo16, "VIIC") && g.click(g.boat()->Command7) && g.click(g.boat()->Command8);
    }) << QStringList{"VIIC 水面速度提升为40节", "VIIC 恢复默认速度"};
    QTest::newRow("torpedo power") << Clicks([](Game &g) {
        return g.click(g.weapons()->Command5) && g.click(g.weapons()->Command6);
    }) << QStringList{"加强鱼雷威力", "恢复鱼雷威力"};
    QTest::newRow("crew and record") << Clicks([](Game &g) {
        return g.choose(g.career()->Combo21, "任务完成后待在基地中") && g.choose(g.career()->Combo15, "王海") &&
               g.chooseLine(g.career()->List2, 2) && g.click(g.career()->Command9) &&
               g.click(g.career()->Command10) && g.type(g.career()->Text5, "5000") &&
               g.click(g.career()->Command4);
    }) << QStringList{"王海 第 3 次巡逻：船员无敌", "王海 第 3 次巡逻：还原船员", "王海 第 3 次巡逻：声望与勋章"};
}

void TestWindowHistory::eachClickSaysWhatItDid()
{
    QFETCH(Clicks, clicks);
    QFETCH(QStringList, words);
    PackedGame game;
    Form1 *w = game.open();
    QStringList said;
    w->workspace().onDescribed = [&](const QString &what) { said << what; };
    QVERIFY(clicks(game));
    QCOMPARE(said, words);
}

void TestWindowHistory::theWindowFollowsAScript_data()
{
    QTest::addColumn<Clicks>("show");   // what the player looks at
    QTest::addColumn<Change>("change"); // the script's change
    QTest::addColumn<Clicks>("shown");  // the new value on screen

    QTest::newRow("fatigue switch") << Clicks([](Game &g) { return g.reachable(g.weapons()->Check1); })
                                    << Change(FatigueSwitch::switchOff)
                                    << Clicks([](Game &g) { return g.weapons()->Check1->isChecked(); });
    QTest::newRow("deck gun stock") << Clicks([](Game &g) { return g.choose(g.weapons()->Combo9, "8.8cm SK C/35"); })
                                    << Change([](GameEdit &e) { return DeckGuns::setStock(e, 1, 0, "77"); })
                                    << Clicks([](Game &g) { return g.weapons()->Text1->text() == "77"; });
    QTest::newRow("equipment year") << Clicks([](Game &g) { return g.choose(g.boat()->Combo12, "雷达"); })
                                    << Change([](GameEdit &e) {
                                           return e.set("EQUIP4", "name12", "新雷达", GameFiles::basicCfg);
                                       })
                                    << Clicks([](Game &g) {
                                           return !g.boat()->List1->findItems("新雷达", Qt::MatchExactly).isEmpty();
                                       });
    QTest::newRow("career record") << Clicks([](Game &g) {
        return g.choose(g.career()->Combo21, "任务完成后待在基地中") && g.choose(g.career()->Combo15, "王海") &&
               g.chooseLine(g.career()->List2, 1);
    }) << Change([](GameEdit &) { return Result<void>(); })
                                   << Clicks([](Game &g) { return g.career()->Text5->text() == "4242"; });
}

void TestWindowHistory::theWindowFollowsAScript()
{
    QFETCH(Clicks, show);
    QFETCH(Change, change);
    QFETCH(Clicks, shown);
    PackedGame game;
    Form1 *w = game.open();
    QVERIFY(show(game));
    QVERIFY(!shown(game));
    int reloads = 0;
    QObject::connect(&w->workspace(), &Workspace::filesChanged, w, [&](const FilesChange &change) {
        reloads += change.when == FilesChange::When::Settled;
    });
    game.takeWrites();

    const QString careers = game.careersDir() + "/王海/careers.cfg";
    const QString record = GameFiles::Career::careerSection(1);
    QVERIFY(script(game, [&](GameEdit &edit) {
        if (auto changed = change(edit); changed.failed())
            return changed;
        return edit.set(record, "Renown", "4242", careers);
    }));
    const Stamp cfg = stampOf(game.cfgPath()), career = stampOf(careers);
    QTRY_VERIFY_WITH_TIMEOUT(shown(game), 1000);
    QCOMPARE(reloads, 1);

    // Shown, not written: no value stored, no byte or time of a file changed.
    QTest::qWait(2 * FileFollower::settleMs);
    QCOMPARE(game.takeWrites(), QStringList());
    QVERIFY(stampOf(game.cfgPath()) == cfg);
    QVERIFY(stampOf(careers) == career);
    QCOMPARE(reloads, 1);

    // The file replaced by the rename is followed under its name again.
    QVERIFY(script(game, [&](GameEdit &edit) {
        if (auto stored = edit.set(record, "Renown", "4343", careers); stored.failed())
            return stored;
        return edit.set("EQUIP4", "name13", "二号雷达", GameFiles::basicCfg);
    }));
    QTRY_COMPARE_WITH_TIMEOUT(reloads, 2, 1000);
}

// A script turns the fatigue off with the command line while the window is
// open: the switch and the history show it at once, and the window writes
// nothing for it.
void TestWindowHistory::theWindowFollowsTheCommandLine()
{
    PackedGame game;
    Form1 *w = game.open();
    Ui::BackupPage *page = w->page<BackupPage>()->ui();
    QVERIFY(game.reachable(page->historyList));
    QCOMPARE(page->historyList->topLevelItemCount(), 0);
    QVERIFY(game.reachable(game.weapons()->Check1));
    QVERIFY(!game.weapons()->Check1->isChecked());
    game.takeWrites();

    QProcess edit;
    edit.start(QStringLiteral(SALTMERE_EDIT),
               {"fatigue", "off", "--game-dir", game.dir(), "--careers-dir", game.careersDir()});
    QVERIFY(edit.waitForFinished(60000));
    QVERIFY2(edit.exitCode() == 0, edit.readAllStandardError().constData());
    const Stamp written = stampOf(game.cfgPath());
    QTRY_VERIFY_WITH_TIMEOUT(game.weapons()->Check1->isChecked(), 1000);
    QTRY_COMPARE_WITH_TIMEOUT(page->historyList->topLevelItemCount(), 1, 1000);

    QTest::qWait(2 * FileFollower::settleMs);
    QCOMPARE(game.takeWrites(), QStringList());
    QVERIFY(stampOf(game.cfgPath()) == written);
}

// The watch starts once the window is painted: a change made between the
// load and then is shown all the same.
void TestWindowHistory::aChangeBeforeTheWindowIsUpIsShown()
{
    PackedGame game;
    RecordingMessageBoxes boxes;
    Form1 w(game.settings(), *CodePage::byName(QStringLiteral("GBK")), boxes);
    w.Form_Load();
    Ui::WeaponsPage *weapons = w.page<WeaponsPage>()->ui();
    QVERIFY(!weapons->Check1->isChecked());
    QProcess edit;
    edit.start(QStringLiteral(SALTMERE_EDIT),
               {"fatigue", "off", "--game-dir", game.dir(), "--careers-dir", game.careersDir()});
    QVERIFY(edit.waitForFinished(60000));
    QVERIFY2(edit.exitCode() == 0, edit.readAllStandardError().constData());
    QTest::qWait(2 * FileFollower::settleMs);
    QVERIFY(!weapons->Check1->isChecked()); // not watched before it is on screen
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY_WITH_TIMEOUT(weapons->Check1->isChecked(), 2000);
}

// The temporary file of a save whose writer died is no part of showing the
// window: it goes once the window is up.
void TestWindowHistory::aDeadSavesFileGoesOnceTheWindowIsUp()
{
    PackedGame game;
    qint64 pid = 0;
    QVERIFY(Fixtures::endedProcess(&pid));
    const QString stale = game.dir() + QStringLiteral("/data/Cfg/.basic.cfg.saltmere-%1-0").arg(pid);
    QVERIFY(Fixtures::writeFile(stale, "half a file"));
    RecordingMessageBoxes boxes;
    Form1 w(game.settings(), *CodePage::byName(QStringLiteral("GBK")), boxes);
    w.Form_Load();
    QVERIFY(QFileInfo::exists(stale));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY(!QFileInfo::exists(stale));
    QCOMPARE(Fixtures::readFile(game.cfgPath()), game.file("data/Cfg/basic.cfg"));
}

// The window's own click is no change from outside: the page shows what it
// wrote, and is not shown anew.
void TestWindowHistory::ownWritesAreNoChangeFromOutside()
{
    PackedGame game;
    Form1 *w = game.open();
    int reloads = 0;
    QObject::connect(&w->workspace(), &Workspace::filesChanged, w, [&](const FilesChange &change) {
        reloads += change.when == FilesChange::When::Settled;
    });
    QVERIFY(game.click(game.weapons()->Check1));
    QVERIFY(game.choose(game.weapons()->Combo9, "8.8cm SK C/35"));
    QVERIFY(game.click(game.weapons()->Text1));
    QVERIFY(game.type(game.weapons()->Text1, "99"));
    QVERIFY(game.click(game.weapons()->Command2));
    QTest::qWait(3 * FileFollower::settleMs);
    QCOMPARE(reloads, 0);
    QCOMPARE(valueOnDisk(game, "AMMO_TYPE1", "AP"), QString("99"));
}

// A new player's five changes, undone one at a time: each undo puts back
// exactly the bytes of its own change; redo makes them again; a change after
// an undo ends the chain.
void TestWindowHistory::fiveChangesUndoneAndRedoneOneAtATime()
{
    PackedGame game;
    Form1 *w = game.open();
    const std::vector<std::pair<QString, Clicks>> changes = {
        {"VIIC 1941年1月 前鱼雷管 2：T I Fat I → T II (g7e)",
         [](Game &g) {
             return g.choose(g.boat()->Combo1, "VIIC") && g.choose(g.boat()->Combo2, "1941年1月") &&
                    g.choose(g.boat()->Combo3, "第2鱼雷管") && g.choose(g.boat()->Combo4, "T II (g7e)");
         }},
        {"关闭船员疲劳", [](Game &g) { return g.click(g.weapons()->Check1); }},
        {"王海 第 3 次巡逻：船员无敌",
         [](Game &g) {
             return g.choose(g.career()->Combo21, "任务完成后待在基地中") && g.choose(g.career()->Combo15, "王海") &&
                    g.chooseLine(g.career()->List2, 2) && g.click(g.career()->Command9);
         }},
        {"10.5cm SK C/32 弹药",
         [](Game &g) {
             return g.choose(g.weapons()->Combo9, "10.5cm SK C/32") && g.click(g.weapons()->Text1) &&
                    g.type(g.weapons()->Text1, "120") && g.click(g.weapons()->Command2);
         }},
        {"声纳 出现在 1943 年",
         [](Game &g) {
             return g.choose(g.boat()->Combo12, "声纳") && g.choose(g.boat()->Combo13, "1943") &&
                    g.click(g.boat()->Command3);
         }},
    };
    QList<QMap<QString, QByteArray>> states{filesOf(game)};
    for (const auto &[words, clicks] : changes) {
        QVERIFY2(clicks(game), qPrintable(words));
        states << filesOf(game);
        QVERIFY2(states.back() != states[states.size() - 2], qPrintable(words));
    }

    Ui::BackupPage *page = w->page<BackupPage>()->ui();
    QVERIFY(game.reachable(page->historyList));
    const auto listed = [&] {
        QStringList words;
        for (int i = 0; i < page->historyList->topLevelItemCount(); ++i)
            words << page->historyList->topLevelItem(i)->text(2);
        return words;
    };
    QStringList expected;
    for (const auto &change : changes)
        expected.prepend(change.first);
    QCOMPARE(listed(), expected);

    game.prompts();
    for (int k = int(changes.size()) - 1; k >= 0; --k) {
        QVERIFY(game.click(page->undo));
        const QStringList prompts = game.prompts();
        QCOMPARE(prompts.size(), 1);
        QVERIFY2(prompts[0].startsWith("撤销“" + changes[size_t(k)].first + "”（"), qPrintable(prompts[0]));
        const auto now = filesOf(game);
        QVERIFY2(now == states[k], qPrintable(changes[size_t(k)].first + ": " + differing(now, states[k])));
    }
    QVERIFY(!page->undo->isEnabled());
    QVERIFY(page->redo->isEnabled());

    // Made again in their order.
    for (int k = 0; k < 2; ++k) {
        QVERIFY(game.click(page->redo));
        QVERIFY2(game.prompts().value(0).startsWith("重做“" + changes[size_t(k)].first + "”（"), "");
        QVERIFY2(filesOf(game) == states[k + 1], qPrintable(differing(filesOf(game), states[k + 1])));
    }
    QCOMPARE(w->page<WeaponsPage>()->ui()->Check1->isChecked(), true);

    // A new change ends the chain: nothing is left to redo, and the next undo
    // takes back the new change.
    QVERIFY(game.reachable(page->historyList));
    QVERIFY(page->redo->isEnabled());
    const auto beforeNew = filesOf(game);
    QVERIFY(changes[4].second(game));
    QVERIFY(game.reachable(page->historyList));
    QVERIFY(!page->redo->isEnabled());
    QCOMPARE(page->historyList->topLevelItem(0)->text(2), changes[4].first);
    game.prompts();
    QVERIFY(game.click(page->undo));
    QVERIFY(game.prompts().value(0).startsWith("撤销“" + changes[4].first + "”（"));
    QVERIFY2(filesOf(game) == beforeNew, qPrintable(differing(filesOf(game), beforeNew)));
}

// The game changed a key after the window's change: the undo names the file
// and the key and changes nothing until the player chooses. Back to before an
// entry takes it and all after it back as one. A script's entry shows in the
// list without a click.
void TestWindowHistory::anUndoOverAnotherProgramsChangeAsks()
{
    PackedGame game;
    const auto original = filesOf(game);
    Form1 *w = game.open();
    QVERIFY(game.click(game.weapons()->Check1));
    const QString stock = valueOnDisk(game, "AMMO_TYPE1", "AP"), he = valueOnDisk(game, "AMMO_TYPE1", "HE");
    QVERIFY(game.choose(game.weapons()->Combo9, "8.8cm SK C/35") && game.click(game.weapons()->Text1) &&
            game.type(game.weapons()->Text1, "99") && game.click(game.weapons()->Command2));
    // The game, which keeps no history.
    QVERIFY(script(game, [](GameEdit &edit) { return edit.set("AMMO_TYPE1", "HE", "7", GameFiles::basicCfg); }));
    const auto changedByTheGame = filesOf(game);

    Ui::BackupPage *page = w->page<BackupPage>()->ui();
    QVERIFY(game.reachable(page->historyList));
    game.prompts();
    game.boxes.shown.clear();
    QVERIFY(game.click(page->undo)); // the last box's last button: 取消
    QCOMPARE(game.boxes.shown.size(), 1);
    const RecordingMessageBoxes::Shown asked = game.boxes.shown[0];
    QVERIFY2(asked.prompt.startsWith("撤销“8.8cm SK C/35 弹药”（"), qPrintable(asked.prompt));
    QVERIFY2(asked.prompt.contains("game:data/Cfg/basic.cfg"), qPrintable(asked.prompt));
    QVERIFY2(asked.prompt.contains("[AMMO_TYPE1] HE"), qPrintable(asked.prompt));
    QCOMPARE(asked.choices.size(), 2);
    QCOMPARE(filesOf(game), changedByTheGame);

    // The player chooses to write over it.
    game.boxes.setNextChoice(0);
    QVERIFY(game.click(page->undo));
    QCOMPARE(valueOnDisk(game, "AMMO_TYPE1", "AP"), stock);
    QCOMPARE(valueOnDisk(game, "AMMO_TYPE1", "HE"), he);

    // Back to before the first entry: it and the change after it, as one.
    QVERIFY(game.choose(game.boat()->Combo12, "声纳") && game.choose(game.boat()->Combo13, "1943") &&
            game.click(game.boat()->Command3));
    QVERIFY(game.reachable(page->historyList));
    QTreeWidgetItem *first = nullptr;
    for (int i = 0; i < page->historyList->topLevelItemCount(); ++i)
        if (page->historyList->topLevelItem(i)->text(2) == "关闭船员疲劳")
            first = page->historyList->topLevelItem(i);
    QVERIFY(first);
    // Chosen as the keyboard would: under Wine a click at the item's place
    // may land before the list has its final layout.
    page->historyList->scrollToItem(first);
    page->historyList->setCurrentItem(first);
    QVERIFY(page->undoTo->isEnabled());
    game.prompts();
    QVERIFY(game.click(page->undoTo));
    const QStringList undoToAsked = game.prompts();
    QVERIFY2(undoToAsked.value(0).startsWith("回到“关闭船员疲劳”（"), qPrintable(undoToAsked.join(" | ")));
    QVERIFY2(filesOf(game) == original, qPrintable(differing(filesOf(game), original)));
    QVERIFY(!game.weapons()->Check1->isChecked());

    // A script's change, with its entry: the open list shows it.
    QVERIFY(game.reachable(page->historyList));
    const int entries = page->historyList->topLevelItemCount();
    GameSession command(gamePlace(game.settings()), gbk(), QStringLiteral("saltmere-edit fatigue off"));
    command.edit().describe("脚本：fatigue on");
    QVERIFY(FatigueSwitch::switchOff(command.edit()).ok() && command.edit().end().ok());
    QTRY_COMPARE_WITH_TIMEOUT(page->historyList->topLevelItemCount(), entries + 1, 1000);
    QCOMPARE(page->historyList->topLevelItem(0)->text(2), QString("脚本：fatigue on"));
    QTRY_VERIFY_WITH_TIMEOUT(game.weapons()->Check1->isChecked(), 1000);
}

QTEST_MAIN(TestWindowHistory)
#include "test_windowhistory.moc"
