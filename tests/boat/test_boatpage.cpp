/*
 * Drives the boat page through a whole opened window and checks the outcome in three places: the
 * configuration on disk, the message boxes and the widgets. The equipment tests choose a category
 * in Combo12, then a year in Combo13, then click Command3, an order the page enforces by enabling
 * each control after the one before. The restore tests click Command1 and also watch the weapons
 * page, because its fatigue box Check1 follows the file put back. Several tests change files
 * behind the program's back, and they empty the recorded prompts or writes first where earlier
 * ones would be counted too.
 */
#include "boat/boatpage.h"
#include "support/gamefiles.h"
#include "support/player.h"

#include <QtTest>

// The boat page beside its torpedo loadout: the equipment dates (Frame4) and
// putting the default base configuration back (Command1).
class TestBoatPage : public QObject {
    Q_OBJECT
private slots:
    void equipmentListingOrder();
    void equipmentYearGoesToTheWholeCategory();
    void piecesChangedMeanwhileAreNotGivenTheYearUnasked();
    void coatingsUseSpecialSectionsAndTenPieces();
    void emptyCategoryStillReportsSuccess();
    void failedSaveIsToldInsteadOfSuccess();
    void restoreDefaultCancelled();
    void restoreDefaultFollowsTheFatigueMarker_data();
    void restoreDefaultFollowsTheFatigueMarker();
    void restoreDefaultWithoutPack();
    void pagesShowWhatTheRestoredFileHolds();
};

void TestBoatPage::equipmentListingOrder()
{
    // Ten single digits and a hundred pairs make 110. Index 9 is "9", and the next entries are
    // "00" and "01", not "10", so "0" and "00" are different pieces.
    QCOMPARE(GameFiles::Equipment::pieceNumbers(0).size(), 110);
    QCOMPARE(GameFiles::Equipment::pieceNumbers(0).mid(9, 3), (QStringList{"9", "00", "01"}));
    // The coatings stop after ten numbers, which is why year10 is left alone in
    // coatingsUseSpecialSectionsAndTenPieces.
    QCOMPARE(GameFiles::Equipment::pieceNumbers(7).size(), 10);
    Game game(baseCfg());
    Ui::BoatPage *ui = game.open()->page<BoatPage>()->ui();
    QVERIFY(!game.reachable(ui->Combo13));
    QVERIFY(game.choose(ui->Combo12, "听音器"));
    QStringList names;
    for (int i = 0; i < ui->List1->count(); ++i)
        names << ui->List1->item(i)->text();
    // Neither sorted by name nor reversed: a list that sorted its rows would fail here.
    QCOMPARE(names, (QStringList{"W", "Y", "X", "Z"}));
    QVERIFY(ui->Combo13->isEnabled());
    // A category alone is not enough; the button waits for a year.
    QVERIFY(!ui->Command3->isEnabled());
}

void TestBoatPage::equipmentYearGoesToTheWholeCategory()
{
    Game game(baseCfg());
    Ui::BoatPage *ui = game.open()->page<BoatPage>()->ui();
    QVERIFY(game.choose(ui->Combo12, "雷达"));
    QCOMPARE(ui->List1->count(), 13);
    QCOMPARE(ui->List1->item(12)->text(), QString("雷达12"));
    QVERIFY(game.choose(ui->Combo13, "1943"));
    QVERIFY(game.click(ui->Command3));
    QCOMPARE(game.prompts(), QStringList{"修改成功"});
    // Year13 is written although the list has thirteen rows and ends at 雷达12: the year does not
    // depend on a piece having a row.
    for (int i : {0, 1, 2, 3, 4, 6, 12, 13})
        QCOMPARE(valueOnDisk(game, "EQUIP4", QStringLiteral("Year%1").arg(i)), QString("1943"));
    // The key keeps the spelling it has in the file, in capitals, and its line ending; a lookup
    // that ignores case would not notice a change.
    QVERIFY(game.cfg().contains("YEAR3=1943\r\n"));
    // A missing year key is not created, so the gap at 5 stays.
    QVERIFY(!keyOnDisk(game, "EQUIP4", "Year5"));
}

// The year goes to every piece the file holds: one another program added
// since the list was shown gets it only with the player's word; a no writes
// nothing and lists the pieces again.
void TestBoatPage::piecesChangedMeanwhileAreNotGivenTheYearUnasked()
{
    Game game(baseCfg());
    Ui::BoatPage *ui = game.open()->page<BoatPage>()->ui();
    QVERIFY(game.choose(ui->Combo12, "雷达"));
    QVERIFY(game.choose(ui->Combo13, "1943"));
    // Added after the list was filled, so the thirteen rows on screen no longer match the file.
    QVERIFY(setOnDisk(game, "EQUIP4", "name13", "新雷达"));
    // Has to be set before the click, because the box is answered while the click is being
    // handled.
    game.boxes.setNextAnswer(MessageBoxes::Answer::Cancel);
    QVERIFY(game.click(ui->Command3));
    QCOMPARE(game.boxes.shown.size(), 1);
    QCOMPARE(game.boxes.shown[0].buttons, MessageBoxes::Buttons::OkCancel);
    const QString prompt = game.prompts().value(0);
    // The question gives both lists, the one shown and the one now in the file, so the player can
    // see that 新雷达 is the newcomer.
    QVERIFY2(prompt.contains("雷达：显示的是 雷达0、") && prompt.contains("雷达12，现在是 雷达0、") &&
                 prompt.contains("雷达12、新雷达"),
             qPrintable(prompt));
    QCOMPARE(valueOnDisk(game, "EQUIP4", "Year13"), QString("1940"));
    // An old piece is checked too: the refusal covers the whole category, not just the added
    // piece.
    QCOMPARE(valueOnDisk(game, "EQUIP4", "Year0"), QString("1940"));
    // Thirteen rows and the new one.
    QCOMPARE(ui->List1->count(), 14);

    // The list now shows the file: the year goes on without a question.
    QVERIFY(game.click(ui->Command3));
    QCOMPARE(game.prompts(), QStringList{"修改成功"});
    QCOMPARE(valueOnDisk(game, "EQUIP4", "Year13"), QString("1943"));
}

void TestBoatPage::coatingsUseSpecialSectionsAndTenPieces()
{
    Game game(baseCfg());
    Ui::BoatPage *ui = game.open()->page<BoatPage>()->ui();
    QVERIFY(game.choose(ui->Combo12, "反雷达涂层"));
    QVERIFY(ui->Combo13->isEnabled());
    QCOMPARE(ui->List1->count(), 1);
    QCOMPARE(ui->List1->item(0)->text(), QString("A"));
    QVERIFY(game.choose(ui->Combo13, "1945"));
    QVERIFY(game.click(ui->Command3));
    QCOMPARE(valueOnDisk(game, "SPECIAL1", "year0"), QString("1945"));
    // The section does hold an eleventh key, but the coating's numbers end at 9, so it keeps 1944.
    QCOMPARE(valueOnDisk(game, "SPECIAL1", "year10"), QString("1944"));
    // The year stays chosen for the next category.
    QVERIFY(game.choose(ui->Combo12, "反声纳涂层"));
    QCOMPARE(ui->List1->item(0)->text(), QString("C"));
    // Works without choosing the year again, so changing the category must neither clear Combo13
    // nor disable the button.
    QVERIFY(game.click(ui->Command3));
    QVERIFY(game.cfg().contains("YEAR0=1945\r\n"));
}

void TestBoatPage::emptyCategoryStillReportsSuccess()
{
    Game game(baseCfg());
    Ui::BoatPage *ui = game.open()->page<BoatPage>()->ui();
    const QByteArray before = game.cfg();
    QVERIFY(game.choose(ui->Combo12, "声纳探测"));
    // No rows, yet the year can still be chosen and the button clicked; the file must come out
    // byte for byte the same.
    QCOMPARE(ui->List1->count(), 0);
    QVERIFY(game.choose(ui->Combo13, "1940"));
    QVERIFY(game.click(ui->Command3));
    QCOMPARE(game.prompts(), QStringList{"修改成功"});
    QCOMPARE(game.cfg(), before);
}

void TestBoatPage::failedSaveIsToldInsteadOfSuccess()
{
    Game game(baseCfg());
    Form1 *w = game.open();
    Ui::BoatPage *boat = w->page<BoatPage>()->ui();
    Ui::WeaponsPage *weapons = w->page<WeaponsPage>()->ui();
    QVERIFY(game.choose(boat->Combo12, "雷达"));
    QVERIFY(game.choose(boat->Combo13, "1943"));
    // The file turns into something this program must not replace: a folder.
    QVERIFY(QFile::remove(game.cfgPath()));
    QVERIFY(QDir().mkpath(game.cfgPath()));
    const QByteArray before = game.cfg();
    QVERIFY(game.click(boat->Command3));
    QStringList prompts = game.prompts();
    QCOMPARE(prompts.size(), 1);
    QVERIFY(prompts[0].contains("basic.cfg"));

    // Neither fatigue message follows a write that did not happen.
    game.tick(5);
    QVERIFY(game.click(weapons->Check1));
    QCOMPARE(weapons->Check1->value(), 0); // the box goes back to what the file says
    // Sets the box without a player's click, so the next click tries the opposite direction.
    // Between them the two clicks cover switching on from 0 and off from 1, and each has to fall
    // back to where it started.
    weapons->Check1->setChecked(true);
    QVERIFY(game.click(weapons->Check1));
    QCOMPARE(weapons->Check1->value(), 1);
    prompts = game.prompts();
    // One box for each failed click, naming the file, in place of the fatigue messages.
    QCOMPARE(prompts.size(), 2);
    for (const QString &p : prompts)
        QVERIFY2(p.contains("basic.cfg"), qPrintable(p));
    QCOMPARE(game.cfg(), before);
}

void TestBoatPage::restoreDefaultCancelled()
{
    PackedGame game;
    // A factor of 0.00 opens with the fatigue box ticked, a state that a restore carried out by
    // mistake could change.
    QVERIFY(Fixtures::writeFile(game.cfgPath(), Fixtures::cfg({"[FATIGUE_COEF]", "SpecificFactor60=0.00"})));
    Form1 *w = game.open();
    Ui::BoatPage *boat = w->page<BoatPage>()->ui();
    Ui::WeaponsPage *weapons = w->page<WeaponsPage>()->ui();
    QCOMPARE(weapons->Check1->value(), 1);
    const QByteArray edited = game.cfg();
    // Empties the boxes from opening, so the two counted below belong to the click.
    game.prompts();
    game.boxes.setNextAnswer(MessageBoxes::Answer::Cancel);
    QVERIFY(game.click(boat->Command1));
    QCOMPARE(game.boxes.shown.size(), 2);
    QCOMPARE(game.boxes.shown[0].prompt, QString("您确定要恢复默认的Basic.cfg文件么？"));
    QCOMPARE(game.boxes.shown[0].title, QString("注意"));
    QCOMPARE(game.boxes.shown[0].buttons, MessageBoxes::Buttons::OkCancel);
    QCOMPARE(game.boxes.shown[1].prompt, QString("以放弃"));
    QCOMPARE(game.boxes.shown[1].title, QString("修改器"));
    QCOMPARE(game.cfg(), edited);
    QCOMPARE(weapons->Check1->value(), 1);
}

void TestBoatPage::restoreDefaultFollowsTheFatigueMarker_data()
{
    QTest::addColumn<QString>("edited");  // SpecificFactor60 before the restore
    QTest::addColumn<QString>("marker");  // SpecificFactor60 in the pack's block
    QTest::addColumn<QStringList>("after"); // prompts after the confirmation
    QTest::addColumn<int>("box");
    // Off and on speak of fatigue, so off means Check1 is ticked. With -5 in the file the box
    // starts at 1; the pack's -0.0000003 takes it to 0, and that change brings the message.
    QTest::newRow("off, default in pack") << "-5" << "-0.0000003" << QStringList{"已经恢复默认的疲劳度"} << 0;
    // The box is at 0 before and after, so there is no message and no further write.
    QTest::newRow("on, default in pack") << "-0.0000003" << "-0.0000003" << QStringList{} << 0;
    QTest::newRow("on, off in pack") << "-0.0000003" << "-5" << QStringList{"恭喜你现在船员不会疲劳了"} << 1;
    // Text that is not a number decides nothing: the box stays at the 1 it had from -5.
    QTest::newRow("off, no number in pack") << "-5" << "x" << QStringList{} << 1;
}

void TestBoatPage::restoreDefaultFollowsTheFatigueMarker()
{
    QFETCH(QString, edited);
    QFETCH(QString, marker);
    QFETCH(QStringList, after);
    QFETCH(int, box);
    PackedGame game;
    // The pack's first block: a base configuration of exactly its size.
    QByteArray block = Fixtures::cfg({"[FATIGUE_COEF]", "SpecificFactor60=" + marker, "BadWeather1=0.5"});
    // Padded with comment characters to the exact block size, so what follows in the pack stays at
    // its offset when the front is replaced.
    block += QByteArray(DemoData::basicCfgSize - block.size(), ';');
    const QByteArray pack = game.file("bakset.dat");
    QVERIFY(Fixtures::writeFile(game.dir() + "/bakset.dat", block + pack.mid(block.size())));
    // The long run of semicolons marks the old file and is looked for again after the restore.
    QVERIFY(Fixtures::writeFile(game.cfgPath(), Fixtures::cfg({"[FATIGUE_COEF]", "SpecificFactor60=" + edited})
                                                    + QByteArray(80000, ';')));
    Form1 *w = game.open();
    Ui::BoatPage *boat = w->page<BoatPage>()->ui();
    Ui::WeaponsPage *weapons = w->page<WeaponsPage>()->ui();
    game.tick(3);
    game.prompts();
    QVERIFY(game.click(boat->Command1));
    QCOMPARE(game.prompts(), QStringList{"您确定要恢复默认的Basic.cfg文件么？"} + after);
    QCOMPARE(weapons->Check1->value(), box);
    const QByteArray now = game.cfg();
    // The exact size is required where no message is expected. Otherwise the handler has edited
    // values, and 0.5 becoming 0.00 already adds a byte, so the size is compared with itself.
    QCOMPARE(now.size(), after.isEmpty() ? DemoData::basicCfgSize : now.size());
    if (after.isEmpty()) {
        QCOMPARE(now, block); // nothing else wrote
    } else {
        // The fatigue handler wrote into the restored file, not the old one.
        QVERIFY(now.startsWith("[FATIGUE_COEF]\r\n"));
        QVERIFY(now.contains(box ? "BadWeather1=0.00" : "BadWeather1=0.001"));
        // Works as long as the block's own padding is shorter than 80000; a longer one would look
        // like the old file.
        QVERIFY(!now.contains(QByteArray(80000, ';')));
    }
}

void TestBoatPage::restoreDefaultWithoutPack()
{
    PackedGame game;
    QVERIFY(QFile::remove(game.dir() + "/bakset.dat"));
    const QByteArray before = game.cfg();
    Ui::BoatPage *ui = game.open()->page<BoatPage>()->ui();
    QVERIFY(game.click(ui->Command1));
    const QStringList prompts = game.prompts();
    // The confirmation comes first, and the missing pack is told after it.
    QCOMPARE(prompts.size(), 2);
    QVERIFY2(prompts[1].contains("bakset.dat"), qPrintable(prompts[1]));
    QCOMPARE(game.cfg(), before);
}

// After the default base configuration comes back, the pages show what it
// holds for the choices on screen, and showing it writes nothing.
void TestBoatPage::pagesShowWhatTheRestoredFileHolds()
{
    PackedGame game;
    Form1 *w = game.open();
    Ui::BoatPage *boat = w->page<BoatPage>()->ui();
    Ui::WeaponsPage *weapons = w->page<WeaponsPage>()->ui();
    QVERIFY(game.choose(boat->Combo1, "VIIC"));
    QVERIFY(game.choose(boat->Combo2, boat->Combo2->itemText(0)));
    const QString reserve = boat->Combo14->text();
    // Takes row 1 if the present choice is row 0, and row 0 otherwise, so the choice really
    // changes; the list needs two entries for this.
    const QString other = boat->Combo14->itemText(boat->Combo14->findText(reserve) == 0 ? 1 : 0);
    QVERIFY(game.choose(boat->Combo14, other));
    QVERIFY(game.choose(weapons->Combo9, weapons->Combo9->itemText(0)));
    const QString year = weapons->Combo10->text();
    const QString otherYear = weapons->Combo10->itemText(weapons->Combo10->currentIndex() == 0 ? 1 : 0);
    QVERIFY(game.choose(weapons->Combo10, otherYear));
    game.tick(3);
    game.prompts();
    // Drops the writes made by the choices above, leaving those of the restore to be checked.
    game.takeWrites();

    QVERIFY(game.click(boat->Command1));
    // The values come back to those read at the start, while the chosen row of Combo2 stays, so
    // the pages were read again without being reset.
    QCOMPARE(boat->Combo14->text(), reserve);
    QCOMPARE(weapons->Combo10->text(), year);
    QCOMPARE(boat->Combo2->listIndex(), 0);
    for (const QString &write : game.takeWrites())
        QVERIFY2(write.startsWith("FATIGUE_COEF/"), qPrintable(write)); // the switch following the marker, only
}

QTEST_MAIN(TestBoatPage)
#include "test_boatpage.moc"
