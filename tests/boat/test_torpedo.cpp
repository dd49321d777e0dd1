/*
 * Drives the torpedo lists of the boat page the way a player would and compares what the lists
 * show with what lands in the config file. loadouts() builds one ammo section per boat, a Game
 * opens the window on it, and each test then chooses boat, period, slot and type in that order,
 * because each choice fills or enables the next list. Results are read back from disk through
 * ammo() or valueOnDisk(), from the recorded writes, or from the prompts the player got. Since
 * choosing a period can itself write to the file, tests that look at later writes first drain the
 * earlier ones or take a new snapshot.
 */
#include "support/player.h"
#include "boat/catalogue.h"

#include <QtTest>

namespace {
// The position in this list is the number of the boat's section: "IXB" at index 6 is read from
// SUBMARINE_AMMO6, whose first period is "B6". Reordering the names would break each lookup by
// index below.
const QStringList boatNames = {"IIA", "IID", "VIIB", "VIIC", "VIIC/41", "VIIC/42",
                               "IXB", "IXC", "IXC/40", "IXD2", "XXI"};

// Every boat's section names itself in its period labels. VIIC (3) and XXI
// (10) carry the loadouts the tests look at.
QByteArray loadouts()
{
    // Slot keys are the prefix, the period digit and then the slot number without padding. So
    // ForeTube03 is period 0, slot 3, while ForeResIntern110 is period 1, slot 10, and
    // ForeResIntern111 is period 1, slot 11.
    QStringList lines;
    for (int b = 0; b < 11; ++b) {
        lines << QStringLiteral("[SUBMARINE_AMMO%1]").arg(b);
        // Holes and leftovers are placed on purpose: Year3 is missing before Year4, ForeTube03
        // holds a code outside the catalogue, ForeResIntern11 is present but empty, and slots 7,
        // 10 and 11 of period 1 are filled although the reserve count is 5.
        if (b == 3) {
            lines << "Year0=1939年9月" << "Year1=1941年1月" << "Year2=1942年6月" << "Year4=1944年6月"
                  << "ForeTubes=4" << "ForeResIntern=5" << "ForeResExtra=2" << "ForeResExtern=2"
                  << "ForeTube00=0 ;T1" << "ForeTube01=2" << "ForeTube02=1" << "ForeTube03=11"
                  << "ForeTube10=3"
                  << "ForeResIntern00=2" << "ForeResIntern07=6"
                  << "ForeResIntern10=1" << "ForeResIntern11=" << "ForeResIntern17=3"
                  << "ForeResIntern110=4" << "ForeResIntern111=5"
                  << "ForeResExtra10=4" << "ForeResExtern10=3" << "ForeResExtern18=7";
        } else if (b == 10) {
            // Only one tube has a type, and the reserve count of 17 has no slot keys at all, so an
            // unwanted fill on choosing the period would show up as new keys.
            lines << "Year0=1944年6月" << "ForeTubes=6" << "ForeResIntern=17" << "ForeResExtra=0"
                  << "ForeResExtern=0" << "ForeTube00=5";
        } else if (b == 0) {
            // Counts that cannot be used as they stand: a word, a number the count list does not
            // offer, and an empty value. ForeResExtra is left out altogether.
            lines << "Year0=B0" << "ForeTubes=abc" << "ForeResIntern=16" << "ForeResExtern=";
        } else {
            // The remaining boats differ only in their labels, which is enough to tell from the
            // period list which section was read.
            lines << QStringLiteral("Year0=B%1").arg(b) << QStringLiteral("Year1=B%1 later").arg(b)
                  << "ForeTubes=1" << "ForeResIntern=x";
        }
        lines << "";
    }
    // The empty line added after each section only separates them; the lines become the bytes of
    // the file here.
    return Fixtures::cfg(lines);
}

// Looks only in the VIIC section and reads the file rather than the page. A missing key and an
// empty one both compare equal to an empty string, so a test that must tell them apart asks
// keyOnDisk() instead.
QString ammo(const Game &game, const QString &key) { return valueOnDisk(game, "SUBMARINE_AMMO3", key); }
} // namespace

// Qt Test runs the private slots as tests and feeds a test from the slot of the same name ending
// in _data, once per row. Tests that need a game build their own, so none relies on what another
// left on disk.
class TestTorpedo : public QObject {
    Q_OBJECT
private slots:
    void catalogue();
    void eachBoatReadsItsOwnSection_data();
    void eachBoatReadsItsOwnSection();
    void periodListStopsAtFirstMissingYear();
    void forwardTubeShowsAndWritesTypes();
    void slotsChangedMeanwhileAreNotWrittenUnasked_data();
    void slotsChangedMeanwhileAreNotWrittenUnasked();
    void periodRunsTheReserveCountForThatPeriod();
    void reserveCountFillsAndClearsOnlyThisPeriod_data();
    void reserveCountFillsAndClearsOnlyThisPeriod();
    void externalCountFillsButNeverClears();
    void xxiKeepsCountListsDisabled();
    void badCountsLeaveListsEmpty();
    void typeWithoutChosenSlotWritesNothing_data();
    void typeWithoutChosenSlotWritesNothing();
    void newBoatResetsThePage();
    void failedWriteIsTold();
};

void TestTorpedo::catalogue()
{
    // The code is matched as a whole string. "0" and the spelling "0 ;T1" give the same name, but
    // blanks are not trimmed and another remark after the semicolon is not accepted, as the list
    // below shows.
    QCOMPARE(zyulei("0 ;T1"), QString("T I (g7a)"));
    QCOMPARE(zyulei("0"), QString("T I (g7a)"));
    QCOMPARE(zyulei("9"), QString("T XI (g7es)"));
    // An unknown code gives an empty name rather than an error; the type list relies on this to
    // show nothing for such a slot.
    for (const char *code : {"", "10", " 0", "0 ", "0 ;T2", "a"})
        QCOMPARE(zyulei(code), QString());
}

void TestTorpedo::eachBoatReadsItsOwnSection_data()
{
    QTest::addColumn<int>("boat");
    // One row per section, named after the boat, so a failure names the boat whose section was
    // mixed up.
    for (int b = 0; b < 11; ++b)
        QTest::newRow(qPrintable(boatNames[b])) << b;
}

void TestTorpedo::eachBoatReadsItsOwnSection()
{
    QFETCH(int, boat);
    Game game(loadouts());
    game.open();
    QVERIFY(game.choose(game.boat()->Combo1, boatNames[boat]));
    QCOMPARE(game.boat()->Combo1->text(), boatNames[boat]);
    // value(0) gives an empty string when the list is empty, so a boat without periods fails the
    // comparison instead of reading past the end.
    const QString first = Game::entries(game.boat()->Combo2).value(0);
    if (boat == 3)
        QCOMPARE(first, QString("1939年9月"));
    else if (boat == 10)
        QCOMPARE(first, QString("1944年6月"));
    else
        QCOMPARE(first, QStringLiteral("B%1").arg(boat));
    // Filling the period list must not choose a period, because choosing one can write reserve
    // slots to the file.
    QCOMPARE(game.boat()->Combo2->listIndex(), -1);
}

void TestTorpedo::periodListStopsAtFirstMissingYear()
{
    Game game(loadouts());
    game.open();
    QVERIFY(game.choose(game.boat()->Combo1, "VIIC"));
    // Periods are read as Year0, Year1 and so on until one is missing. VIIC has no Year3, so
    // Year4=1944年6月 is never reached and three entries remain.
    QCOMPARE(Game::entries(game.boat()->Combo2), (QStringList{"1939年9月", "1941年1月", "1942年6月"}));
}

void TestTorpedo::forwardTubeShowsAndWritesTypes()
{
    Game game(loadouts());
    Ui::BoatPage *ui = game.open()->page<BoatPage>()->ui();
    QVERIFY(game.choose(ui->Combo1, "VIIC"));
    QVERIFY(game.choose(ui->Combo2, "1939年9月"));
    // Four entries come from ForeTubes=4. They are numbered from 1 while the keys count from 0, so
    // 第3鱼雷管 stands for ForeTube02.
    QCOMPARE(Game::entries(ui->Combo3), (QStringList{"第1鱼雷管", "第2鱼雷管", "第3鱼雷管", "第4鱼雷管"}));
    QVERIFY(!ui->Combo4->isEnabled());

    QVERIFY(game.choose(ui->Combo3, "第1鱼雷管"));
    QVERIFY(ui->Combo4->isEnabled());
    QCOMPARE(ui->Combo4->text(), QString("T I (g7a)"));
    QCOMPARE(ammo(game, "ForeTube00"), QString("0 ;T1")); // showing writes nothing
    // Choosing the name already shown still counts as a choice: the slot is rewritten with the
    // plain catalogue code, which turns "0 ;T1" into "0".
    QVERIFY(game.choose(ui->Combo4, "T I (g7a)"));
    QCOMPARE(ammo(game, "ForeTube00"), QString("0"));

    QVERIFY(game.choose(ui->Combo3, "第3鱼雷管"));
    QCOMPARE(ui->Combo4->text(), QString("T I Fat I"));
    QVERIFY(game.choose(ui->Combo4, "T I (g7a)"));
    QCOMPARE(ammo(game, "ForeTube02"), QString("0"));
    QCOMPARE(ui->Combo4->text(), QString("T I (g7a)"));

    // A code outside the catalogue shows no name; a type chosen then is written.
    QVERIFY(game.choose(ui->Combo3, "第4鱼雷管"));
    // ForeTube03 holds 11, for which zyulei() has no name, so the text stays empty instead of
    // keeping the type of the tube looked at before.
    QCOMPARE(ui->Combo4->text(), QString());
    QVERIFY(game.choose(ui->Combo4, "T XI (g7es)"));
    QCOMPARE(ammo(game, "ForeTube03"), QString("9"));
    // The next look at the slot shows what was chosen.
    QVERIFY(game.choose(ui->Combo3, "第2鱼雷管"));
    // Leaving the tube and coming back makes the page read the slot again, so the name must come
    // from the stored 9 and not from the text left in the list.
    QVERIFY(game.choose(ui->Combo3, "第4鱼雷管"));
    QCOMPARE(ui->Combo4->text(), QString("T XI (g7es)"));
    QCOMPARE(game.prompts(), QStringList());
}

// A type goes to the slot of the period and count shown: when another
// program changed the slot, the count or the period since, the player is
// asked, named what changed; a no writes nothing and shows the file again.
void TestTorpedo::slotsChangedMeanwhileAreNotWrittenUnasked_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("named");
    // The expected text carries the value shown first and the value now on disk. Each row changes
    // a different key, yet the player's action afterwards is the same.
    QTest::newRow("the slot") << "ForeTube01" << "5" << "第2鱼雷管：显示的是 2，现在是 5";
    QTest::newRow("the count") << "ForeTubes" << "3" << "鱼雷管的数量：显示的是 4，现在是 3";
    QTest::newRow("the period") << "Year0" << "1940年1月" << "年份：显示的是 1939年9月，现在是 1940年1月";
}

void TestTorpedo::slotsChangedMeanwhileAreNotWrittenUnasked()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, named);
    // Both answers run within one row, each on a fresh Game, since the first run leaves a changed
    // file behind.
    for (const bool overwrite : {false, true}) {
        Game game(loadouts());
        Ui::BoatPage *ui = game.open()->page<BoatPage>()->ui();
        QVERIFY(game.choose(ui->Combo1, "VIIC"));
        QVERIFY(game.choose(ui->Combo2, "1939年9月"));
        QVERIFY(game.choose(ui->Combo3, "第2鱼雷管"));
        // The key is changed behind the page's back after the slot was shown, so the page still
        // holds the old value when the type is chosen.
        QVERIFY(setOnDisk(game, "SUBMARINE_AMMO3", key, value));
        // Reading the prompts also empties them, so what is read further down comes from the type
        // choice alone.
        game.prompts();
        // Without a prepared answer the question is answered with OK, which is how the overwrite
        // case goes through.
        if (!overwrite)
            game.boxes.setNextAnswer(MessageBoxes::Answer::Cancel);
        QVERIFY(game.choose(ui->Combo4, "T I (g7a)"));
        QCOMPARE(game.boxes.shown.size(), 1);
        QCOMPARE(game.boxes.shown[0].buttons, MessageBoxes::Buttons::OkCancel);
        const QStringList prompts = game.prompts();
        QVERIFY2(prompts.value(0).contains(named), qPrintable(prompts.value(0)));
        // A changed count or period must survive either answer, because only the slot is written.
        // In the row that changes the slot itself, the next check covers it.
        if (key != "ForeTube01")
            QCOMPARE(ammo(game, key), value);
        // Three outcomes: OK stores the chosen type as "0"; Cancel leaves 5 where the other
        // program changed the slot, and the original 2 where it changed the count or the period.
        QCOMPARE(ammo(game, "ForeTube01"), overwrite ? QString("0") : key == "ForeTube01" ? value : QString("2"));
        if (!overwrite) // shown again: no slot chosen
            QCOMPARE(ui->Combo3->listIndex(), -1);
    }
}

void TestTorpedo::periodRunsTheReserveCountForThatPeriod()
{
    Game game(loadouts());
    Ui::BoatPage *ui = game.open()->page<BoatPage>()->ui();
    QVERIFY(game.choose(ui->Combo1, "VIIC"));
    // Drops the writes recorded so far, so the list compared below holds only what choosing the
    // period caused.
    game.takeWrites();
    QVERIFY(game.choose(ui->Combo2, "1941年1月"));
    QCOMPARE(ui->Combo14->text(), QString("5"));
    QCOMPARE(ui->Combo5->count(), 5);
    QCOMPARE(ammo(game, "ForeResIntern11"), QString("0")); // the period's own keys
    // The count is written back unchanged, the period's empty slots below it
    // get "0" and its slots from the count to 10 are cleared.
    const QString s = "SUBMARINE_AMMO3/";
    // The order is part of the check: count first, then fills, then clears. Slot 0 already holds
    // "1" and is skipped, slots 1 to 4 get "0", and of slots 5 to 10 only 7 and 10 hold something
    // to clear. Slot 11 lies past the cleared range and keeps its "5".
    QCOMPARE(game.takeWrites(),
             (QStringList{s + "ForeResIntern=5", s + "ForeResIntern11=0", s + "ForeResIntern12=0",
                          s + "ForeResIntern13=0", s + "ForeResIntern14=0", s + "ForeResIntern17=",
                          s + "ForeResIntern110="}));
    // A filled slot of this period, a slot beyond 10 and a slot of another period all keep their
    // values.
    QCOMPARE(ammo(game, "ForeResIntern10"), QString("1"));
    QCOMPARE(ammo(game, "ForeResIntern111"), QString("5"));
    QCOMPARE(ammo(game, "ForeResIntern07"), QString("6"));
    // The period's own listing follows the count's, in its own wording.
    QCOMPARE(Game::entries(ui->Combo5).last(), QString("第5备用鱼雷"));
    QCOMPARE(Game::entries(ui->Combo7), (QStringList{"第1额外鱼雷", "第2额外鱼雷"}));
    QCOMPARE(Game::entries(ui->Combo19), (QStringList{"第1仓外鱼雷", "第2仓外鱼雷"}));
    QVERIFY(ui->Combo14->isEnabled());
    QVERIFY(ui->Combo17->isEnabled());
    // The external count list is enabled but nothing is chosen in it, so unlike the reserve count
    // it is not run and writes nothing at this point.
    QCOMPARE(ui->Combo17->listIndex(), -1);
}

void TestTorpedo::reserveCountFillsAndClearsOnlyThisPeriod_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<QStringList>("expected"); // slots 0..11 of period 1 afterwards
    // Choosing the period has already filled slots 1 to 4 for the count of 5. Going down to 3 then
    // empties slots 3 and 4, while slot 11 keeps its "5".
    QTest::newRow("3") << "3" << QStringList{"1", "0", "0", "", "", "", "", "", "", "", "", "5"};
    // Slots 7 and 10 held 3 and 4 but were cleared when the period was chosen with a count of 5,
    // so raising the count to 12 brings them back as "0" and not with their old types.
    QTest::newRow("12") << "12" << QStringList{"1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "5"};
}

void TestTorpedo::reserveCountFillsAndClearsOnlyThisPeriod()
{
    QFETCH(QString, count);
    QFETCH(QStringList, expected);
    Game game(loadouts());
    Ui::BoatPage *ui = game.open()->page<BoatPage>()->ui();
    QVERIFY(game.choose(ui->Combo1, "VIIC"));
    QVERIFY(game.choose(ui->Combo2, "1941年1月"));
    QVERIFY(game.choose(ui->Combo14, count));
    QStringList slotValues;
    for (int s = 0; s <= 11; ++s)
        slotValues << ammo(game, QStringLiteral("ForeResIntern1%1").arg(s));
    QCOMPARE(slotValues, expected);
    // The count has no period digit in its key: one number serves all periods of the boat, while
    // the slots belong to a single period.
    QCOMPARE(ammo(game, "ForeResIntern"), count);
    QCOMPARE(ammo(game, "ForeResIntern00"), QString("2"));
    QCOMPARE(ammo(game, "ForeResIntern07"), QString("6"));
    // Slot 1 of period 0 lies below the count and is missing in the file, so a fill that ran over
    // the wrong period would create it.
    QVERIFY(!keyOnDisk(game, "SUBMARINE_AMMO3", "ForeResIntern01"));
    const QStringList entries = Game::entries(ui->Combo5);
    QCOMPARE(entries.size(), count.toInt());
    // Choosing a count lists the slots with the ending 鱼雷管, whereas choosing a period ends them
    // with 鱼雷. Tests must name the entry in the wording of whichever ran last.
    QCOMPARE(entries.first(), QString("第1备用鱼雷管"));
    QCOMPARE(ui->Combo5->listIndex(), -1);
}

void TestTorpedo::externalCountFillsButNeverClears()
{
    Game game(loadouts());
    Ui::BoatPage *ui = game.open()->page<BoatPage>()->ui();
    QVERIFY(game.choose(ui->Combo1, "VIIC"));
    QVERIFY(game.choose(ui->Combo2, "1941年1月"));
    QVERIFY(game.choose(ui->Combo17, "8"));
    QCOMPARE(ammo(game, "ForeResExtern"), QString("8"));
    // Slot 0 was already set and is kept, slots 1 to 7 had no value and get "0", and slot 8 is the
    // first one past the count, so its "7" stays.
    QCOMPARE(ammo(game, "ForeResExtern10"), QString("3"));
    for (int s = 1; s <= 7; ++s)
        QCOMPARE(ammo(game, QStringLiteral("ForeResExtern1%1").arg(s)), QString("0"));
    QCOMPARE(ammo(game, "ForeResExtern18"), QString("7"));
    QCOMPARE(Game::entries(ui->Combo19).last(), QString("第8仓外鱼雷管"));

    QVERIFY(game.choose(ui->Combo17, "1"));
    QCOMPARE(ammo(game, "ForeResExtern"), QString("1"));
    // Going from 8 down to 1 shortens the list only. Slot 5 keeps the "0" it was given, where the
    // reserve count would have emptied it.
    QCOMPARE(ammo(game, "ForeResExtern15"), QString("0"));
    QCOMPARE(Game::entries(ui->Combo19), QStringList{"第1仓外鱼雷管"});

    // An external slot at position 4 uses the same key form as the others.
    QVERIFY(game.choose(ui->Combo17, "5"));
    QVERIFY(game.choose(ui->Combo19, "第5仓外鱼雷管"));
    QCOMPARE(ui->Combo18->text(), QString("T I (g7a)")); // ForeResExtern14 was filled with "0"
    QVERIFY(game.choose(ui->Combo18, "T V (g7es)"));
    QCOMPARE(ammo(game, "ForeResExtern14"), QString("6"));
}

void TestTorpedo::xxiKeepsCountListsDisabled()
{
    Game game(loadouts());
    Ui::BoatPage *ui = game.open()->page<BoatPage>()->ui();
    QVERIFY(game.choose(ui->Combo1, "XXI"));
    // Taken after choosing the boat, so the comparison below covers the choice of the period
    // alone.
    const QByteArray before = game.cfg();
    game.takeWrites();
    QVERIFY(game.choose(ui->Combo2, "1944年6月"));
    QVERIFY(!ui->Combo14->isEnabled());
    QVERIFY(!ui->Combo17->isEnabled());
    QCOMPARE(ui->Combo14->listIndex(), -1);
    QCOMPARE(game.takeWrites(), QStringList());
    QCOMPARE(game.cfg(), before);
    // The slot list is filled from ForeResIntern=17 directly and does not need a choice in the
    // disabled count list.
    QCOMPARE(Game::entries(ui->Combo5).size(), 17);
    QVERIFY(game.choose(ui->Combo3, "第1鱼雷管"));
    QCOMPARE(ui->Combo4->text(), QString("T IV (g7es)"));
    QVERIFY(game.choose(ui->Combo4, "T II (g7e)"));
    QCOMPARE(valueOnDisk(game, "SUBMARINE_AMMO10", "ForeTube00"), QString("2"));
}

void TestTorpedo::badCountsLeaveListsEmpty()
{
    // IIA: ForeTubes "abc", ForeResIntern 16 (no entry of Combo14), no
    // external count; IID: ForeResIntern "x".
    Game game(loadouts());
    Ui::BoatPage *ui = game.open()->page<BoatPage>()->ui();
    const QByteArray before = game.cfg();
    for (const char *boat : {"IIA", "IID"}) {
        QVERIFY(game.choose(ui->Combo1, boat));
        QVERIFY(game.choose(ui->Combo2, Game::entries(ui->Combo2).first()));
        QCOMPARE(ui->Combo14->listIndex(), -1);
        // A count missing from Combo14 still fills the slot list when it is a number, so 16 gives
        // sixteen entries, while "x" gives none. As no count entry is chosen, no slots are filled
        // on disk either.
        QCOMPARE(Game::entries(ui->Combo5).size(), QByteArray(boat) == "IIA" ? 16 : 0);
        QCOMPARE(Game::entries(ui->Combo19), QStringList());
    }
    // The loop ended on IID, whose ForeTubes is 1. Going back to IIA afterwards shows that "abc"
    // empties a list that had an entry.
    QCOMPARE(Game::entries(ui->Combo3), QStringList{"第1鱼雷管"});
    QVERIFY(game.choose(ui->Combo1, "IIA"));
    QVERIFY(game.choose(ui->Combo2, "B0"));
    QCOMPARE(Game::entries(ui->Combo3), QStringList());
    QCOMPARE(game.takeWrites(), QStringList());
    QCOMPARE(game.cfg(), before);
}

void TestTorpedo::typeWithoutChosenSlotWritesNothing_data()
{
    QTest::addColumn<QString>("slotList");
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("typeList");
    // The boxes are given by object name because the rows are built before a window exists. The
    // external pair is numbered the other way round: Combo19 holds the slots and Combo18 the
    // types.
    QTest::newRow("forward tubes") << "Combo3" << "第1鱼雷管" << "Combo4";
    QTest::newRow("reserve") << "Combo5" << "第1备用鱼雷" << "Combo6";
    QTest::newRow("extra") << "Combo7" << "第1额外鱼雷" << "Combo8";
    QTest::newRow("external") << "Combo19" << "第1仓外鱼雷" << "Combo18";
}

void TestTorpedo::typeWithoutChosenSlotWritesNothing()
{
    QFETCH(QString, slotList);
    QFETCH(QString, slot);
    QFETCH(QString, typeList);
    Game game(loadouts());
    Form1 *w = game.open();
    auto *slotBox = w->findChild<DropDown *>(slotList);
    auto *types = w->findChild<DropDown *>(typeList);
    QVERIFY(game.choose(w->page<BoatPage>()->ui()->Combo1, "VIIC"));
    QVERIFY(game.choose(w->page<BoatPage>()->ui()->Combo2, "1941年1月"));
    QVERIFY(game.choose(slotBox, slot));
    // A first, valid choice proves that this pair of lists works, so the refusal further down can
    // only come from the missing slot.
    QVERIFY(game.choose(types, "T III (g7e)"));
    // A new period: the type list stays enabled, its slot list has no choice.
    QVERIFY(game.choose(w->page<BoatPage>()->ui()->Combo2, "1939年9月"));
    QVERIFY(types->isEnabled());
    QCOMPARE(slotBox->listIndex(), -1);
    // Taken after the change of period, since that change may write reserve slots of its own.
    const QByteArray before = game.cfg();
    game.prompts();
    QVERIFY(game.choose(types, "T V (g7es)"));
    QCOMPARE(game.prompts(), QStringList{"请先选择潜艇"});
    QCOMPARE(game.boxes.shown.isEmpty(), true);
    QCOMPARE(game.cfg(), before);
}

void TestTorpedo::newBoatResetsThePage()
{
    Game game(loadouts());
    Ui::BoatPage *ui = game.open()->page<BoatPage>()->ui();
    QVERIFY(game.choose(ui->Combo1, "VIIC"));
    QVERIFY(game.choose(ui->Combo2, "1941年1月"));
    QVERIFY(game.choose(ui->Combo5, "第1备用鱼雷"));
    QVERIFY(game.choose(ui->Combo7, "第1额外鱼雷"));
    // ForeResExtra10 holds 4, which gives this name. It serves as the leftover text looked for at
    // the end.
    QCOMPARE(ui->Combo8->text(), QString("T III FatII"));
    QVERIFY(game.choose(ui->Combo1, "IXB"));
    QCOMPARE(Game::entries(ui->Combo2), (QStringList{"B6", "B6 later"}));
    for (QComboBox *list : {ui->Combo3, ui->Combo5, ui->Combo7, ui->Combo19})
        QCOMPARE(list->count(), 0);
    for (QComboBox *list : {ui->Combo4, ui->Combo6, ui->Combo8, ui->Combo14, ui->Combo17, ui->Combo18})
        QVERIFY(!list->isEnabled());
    // Only the lists of slots are emptied. A disabled type list keeps its last text, so that text
    // says nothing about the new boat.
    QCOMPARE(ui->Combo8->text(), QString("T III FatII"));
}

void TestTorpedo::failedWriteIsTold()
{
    Game game(loadouts());
    Ui::BoatPage *ui = game.open()->page<BoatPage>()->ui();
    QVERIFY(game.choose(ui->Combo1, "VIIC"));
    QVERIFY(game.choose(ui->Combo2, "1941年1月"));
    QVERIFY(game.choose(ui->Combo3, "第1鱼雷管"));
    // The file turns into something that cannot be edited.
    QVERIFY(QFile::remove(game.cfgPath()));
    // A folder in place of the file makes the write fail whatever rights the user running the test
    // has, which taking away write permission would not do for root.
    QVERIFY(QDir().mkpath(game.cfgPath()));
    QVERIFY(game.choose(ui->Combo4, "T II (g7e)"));
    const QStringList prompts = game.prompts();
    // The failed write is told once, and the message names the file so the player knows which one
    // could not be changed.
    QCOMPARE(prompts.size(), 1);
    QVERIFY(prompts[0].contains("basic.cfg"));
    QCOMPARE(game.boxes.shown.isEmpty(), true);
}

// The class is declared in this source file, so the generated meta-object code has to be included
// below it for the slots to be found.
QTEST_MAIN(TestTorpedo)
#include "test_torpedo.moc"
