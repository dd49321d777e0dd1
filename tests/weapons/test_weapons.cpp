/*
 * Exercises the weapons page against a config file on disk: gun dates, ammunition stocks and crew
 * fatigue factors. Apart from the test of the two text parsers, each test opens a game made from
 * baseCfg, acts on the widgets and reads the results back, mostly from disk rather than from the
 * window. Dates are written as soon as they are picked, while stocks wait for the save button,
 * which checks their range and whether the file has changed since they were shown. The fatigue
 * check box writes one set of factors when ticked and another when cleared. A gun has to be chosen
 * before its dates and stocks can be edited.
 */
#include "actions/gamefiles.h"
#include "weapons/deckgunpanel.h"
#include "support/gamefiles.h"
#include "support/player.h"

#include <QtTest>

namespace {
// Reads from the file, not the window, so a value that was merely displayed does not pass for a
// written one.
QString fatigueKey(const Game &game, const QString &key) { return valueOnDisk(game, "FATIGUE_COEF", key); }
} // namespace

class TestWeapons : public QObject {
    Q_OBJECT
private slots:
    void subyearAndSubMouth();
    void choosingAGunRewritesOnlyAStoredEntry_data();
    void choosingAGunRewritesOnlyAStoredEntry();
    void stockFieldsAndSaveButton();
    void stockChecks_data();
    void stockChecks();
    void yearAndMonthPicksAreWrittenAtOnce();
    void stocksChangedMeanwhileAreNotOverwrittenUnasked_data();
    void stocksChangedMeanwhileAreNotOverwrittenUnasked();
    void fatigueOffAndBack();
    void fatigueLoopsSkipMissingKeysTableCreatesThem();
    void fatigueMessageWaitsForThreeTicks();
};

// Both parsers turn stored text into a list index, or nothing when no entry fits. Years are read
// as numbers, so "1942.0" gives 1942 - 1939 = 3, though exponent notation is refused. Months must
// match an entry's text exactly: "12" gives 11, but "06" and "6.0" give nothing.
void TestWeapons::subyearAndSubMouth()
{
    QCOMPARE(DeckGunPanel::Subyear("1939"), std::optional<int>(0));
    QCOMPARE(DeckGunPanel::Subyear("1942.0"), std::optional<int>(3));
    QCOMPARE(DeckGunPanel::Subyear("1945"), std::optional<int>(6));
    for (const char *t : {"1938", "1946", "", "abc", "1.942e3"})
        QVERIFY(!DeckGunPanel::Subyear(t));
    QCOMPARE(DeckGunPanel::SubMouth("1"), std::optional<int>(0));
    QCOMPARE(DeckGunPanel::SubMouth("12"), std::optional<int>(11));
    for (const char *t : {"06", " 6", "13", "", "6.0"})
        QVERIFY(!DeckGunPanel::SubMouth(t));
}

void TestWeapons::choosingAGunRewritesOnlyAStoredEntry_data()
{
    QTest::addColumn<QString>("gun");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");
    // Expected writes in order, as section/key=value. A date that matches no list entry must cause
    // no write at all.
    QTest::addColumn<QStringList>("writes");
    QTest::newRow("1942 and 6") << "8.8cm SK C/35" << "1942" << "6"
                                << QStringList{"AMMO_TYPE1/Year=1942", "AMMO_TYPE1/Month=6"};
    // 1938 lies before the first year and "06" is not an entry's text, so both lists stay without
    // a selection.
    QTest::newRow("1938 and 06") << "3.7cm FK M 42 Twin" << "" << "" << QStringList{};
    QTest::newRow("no year") << "3.7cm FK M 42" << "" << "3" << QStringList{"AMMO_TYPE3/Month=3"};
    // A year stored in other words than its entry shows as its number, and
    // only shows: it is not written back as the entry's text.
    QTest::newRow("1942.0") << "3.7cm SK C/30" << "1942" << "5" << QStringList{"AMMO_TYPE4/Month=5"};
    QTest::newRow("1943.00") << "2cm FK C/38 Flakvierling" << "1943" << "12" << QStringList{"AMMO_TYPE5/Month=12"};
    // 1940.5 is a number but not a whole year, so unlike 1942.0 it selects nothing.
    QTest::newRow("1940.5") << "2cm FK C/30 Flakzwiling" << "" << "1" << QStringList{"AMMO_TYPE6/Month=1"};
}

void TestWeapons::choosingAGunRewritesOnlyAStoredEntry()
{
    QFETCH(QString, gun);
    QFETCH(QString, year);
    QFETCH(QString, month);
    QFETCH(QStringList, writes);
    Game game(baseCfg());
    Ui::WeaponsPage *ui = game.open()->page<WeaponsPage>()->ui();
    const QByteArray before = game.cfg();
    // Discards whatever opening the window wrote, so that the list taken below holds only what
    // choosing the gun caused.
    game.takeWrites();
    QVERIFY(game.choose(ui->Combo9, gun));
    // The lists are usable even when the stored date selected nothing; otherwise the player could
    // not correct it.
    QVERIFY(ui->Combo10->isEnabled() && ui->Combo11->isEnabled());
    // A negative index means that no entry is selected, which the rows express as an empty string.
    QCOMPARE(ui->Combo10->listIndex() < 0 ? QString() : ui->Combo10->text(), year);
    QCOMPARE(ui->Combo11->listIndex() < 0 ? QString() : ui->Combo11->text(), month);
    QCOMPARE(game.takeWrites(), writes);
    // The rewritten values equal the stored ones, so looking at a gun must leave the file byte for
    // byte the same.
    QCOMPARE(game.cfg(), before);
    QCOMPARE(game.prompts(), QStringList());
}

void TestWeapons::stockFieldsAndSaveButton()
{
    Game game(baseCfg());
    Ui::WeaponsPage *ui = game.open()->page<WeaponsPage>()->ui();
    QVERIFY(game.choose(ui->Combo9, "10.5cm SK C/32"));
    QCOMPARE(ui->Combo9->text(), QString("10.5cm SK C/32"));
    // This gun has AP, HE and SS stocks but no AA, so the fourth field and its label stay hidden.
    QCOMPARE((QList<bool>{ui->Text1->isVisible(), ui->Text2->isVisible(), ui->Text3->isVisible(),
                          ui->Text4->isVisible(), ui->Label21->isVisible()}),
             (QList<bool>{true, true, true, false, false}));
    QCOMPARE(ui->Text3->text(), QString("50"));
    QVERIFY(ui->Command2->isHidden());
    QVERIFY(game.click(ui->Text2)); // only the AP field shows the button
    QVERIFY(ui->Command2->isHidden());
    QVERIFY(game.click(ui->Text1));
    QVERIFY(ui->Command2->isVisible());
    // The save button, once shown, survives a change of gun, so the AA stock of a gun without an
    // AP field can still be saved.
    QVERIFY(game.choose(ui->Combo9, "3.7cm FK M 42 Twin"));
    QVERIFY(ui->Text1->isHidden());
    QVERIFY(ui->Text4->isVisible());
    QVERIFY(ui->Command2->isVisible());
    // A kind the gun lacks is never written.
    QVERIFY(game.type(ui->Text4, "1500"));
    QVERIFY(game.click(ui->Command2));
    QCOMPARE(valueOnDisk(game, "AMMO_TYPE2", "AA"), QString("1500"));
    QVERIFY(!keyOnDisk(game, "AMMO_TYPE2", "AP"));
}

// Each bad field brings one box. A closing box follows, once, only if some text was not accepted
// as a number; numbers merely out of range do not bring it. Bad fields keep the stored 220 on
// disk.
void TestWeapons::stockChecks_data()
{
    QTest::addColumn<QString>("ap");
    QTest::addColumn<QString>("he");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("apAfter");
    QTest::addColumn<QString>("heAfter");
    const QString box = "输入错误", last = "出错";
    QTest::newRow("upper bound") << "20000" << "150" << QStringList{} << "20000" << "150";
    // The accepted range starts just above 0, not at 1 as the message says, and a fraction is
    // stored as typed.
    QTest::newRow("fraction") << "0.5" << "150" << QStringList{} << "0.5" << "150";
    QTest::newRow("above") << "20001" << "150" << QStringList{box} << "220" << "150";
    QTest::newRow("zero") << "0" << "150" << QStringList{box} << "220" << "150";
    QTest::newRow("negative") << "-3" << "150" << QStringList{box} << "220" << "150";
    QTest::newRow("letters") << "abc" << "150" << QStringList{box, last} << "220" << "150";
    // Exponent notation counts as text here, so "1e3" is refused like "abc" rather than read as
    // 1000.
    QTest::newRow("two failures, one closing box") << "abc" << "1e3" << QStringList{box, box, last} << "220"
                                                   << "220";
    // Fields are judged one by one: the empty AP is refused while the valid HE of 7 is still
    // written.
    QTest::newRow("empty") << "" << "7" << QStringList{box, last} << "220" << "7";
}

void TestWeapons::stockChecks()
{
    QFETCH(QString, ap);
    QFETCH(QString, he);
    QFETCH(QStringList, titles);
    QFETCH(QString, apAfter);
    QFETCH(QString, heAfter);
    Game game(baseCfg());
    Ui::WeaponsPage *ui = game.open()->page<WeaponsPage>()->ui();
    QVERIFY(game.choose(ui->Combo9, "10.5cm SK C/32"));
    // The save button is hidden until the AP field is clicked, so this has to come before the
    // click on it.
    QVERIFY(game.click(ui->Text1));
    QVERIFY(game.type(ui->Text1, ap));
    QVERIFY(game.type(ui->Text2, he));
    // Drops anything shown while choosing and typing, so that only the boxes of the save are
    // counted.
    game.boxes.shown.clear();
    QVERIFY(game.click(ui->Command2));
    QStringList shownTitles;
    for (const auto &b : game.boxes.shown) {
        shownTitles << b.title;
        QCOMPARE(b.prompt, b.title == "出错" ? QString("输入错误,请输入1-20000以内的数字")
                                            : QString("请输入1-20000以内的数字"));
    }
    QCOMPARE(shownTitles, titles);
    QCOMPARE(valueOnDisk(game, "AMMO_TYPE0", "AP"), apAfter);
    QCOMPARE(valueOnDisk(game, "AMMO_TYPE0", "HE"), heAfter);
    // A stock that was not edited comes through the save with its old value, even when its
    // neighbours are refused.
    QCOMPARE(valueOnDisk(game, "AMMO_TYPE0", "SS"), QString("50"));
}

void TestWeapons::yearAndMonthPicksAreWrittenAtOnce()
{
    Game game(baseCfg());
    Ui::WeaponsPage *ui = game.open()->page<WeaponsPage>()->ui();
    QVERIFY(game.choose(ui->Combo9, "3.7cm FK M 42 Twin"));
    QVERIFY(game.choose(ui->Combo10, "1944"));
    QVERIFY(game.choose(ui->Combo11, "12"));
    // The save button was never pressed, so these values can only come from the picks themselves.
    QCOMPARE(valueOnDisk(game, "AMMO_TYPE2", "Year"), QString("1944"));
    QCOMPARE(valueOnDisk(game, "AMMO_TYPE2", "Month"), QString("12"));
    QCOMPARE(game.prompts(), QStringList());
}

// The save writes every stock shown, also those the player left alone: one
// that another program changed since it was shown is not written over
// without the player's word, and a no shows the file again.
void TestWeapons::stocksChangedMeanwhileAreNotOverwrittenUnasked_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QStringList>("afterApHeSs");   // on disk after the save
    QTest::addColumn<QStringList>("shownApHeSs");   // in the fields after it
    QTest::newRow("yes: the window's values") << true << QStringList{"300", "220", "50"}
                                              << QStringList{"300", "220", "50"};
    // A no also drops the player's own edit: the typed 300 is gone and the AP field shows the
    // stored 220 again.
    QTest::newRow("no: nothing written, the file shown") << false << QStringList{"220", "999", "50"}
                                                         << QStringList{"220", "999", "50"};
}

void TestWeapons::stocksChangedMeanwhileAreNotOverwrittenUnasked()
{
    QFETCH(bool, overwrite);
    QFETCH(QStringList, afterApHeSs);
    QFETCH(QStringList, shownApHeSs);
    Game game(baseCfg());
    Ui::WeaponsPage *ui = game.open()->page<WeaponsPage>()->ui();
    QVERIFY(game.choose(ui->Combo9, "10.5cm SK C/32"));
    QVERIFY(game.click(ui->Text1));
    QVERIFY(game.type(ui->Text1, "300"));
    // Stands for another program changing HE from 220 to 999 while the window still shows 220.
    QVERIFY(setOnDisk(game, "AMMO_TYPE0", "HE", "999"));
    game.prompts();
    // Only the refusing row sets an answer; the other relies on the box being accepted when none
    // is set.
    if (!overwrite)
        game.boxes.setNextAnswer(MessageBoxes::Answer::Cancel);
    QVERIFY(game.click(ui->Command2));
    QCOMPARE(game.boxes.shown.size(), 1);
    QCOMPARE(game.boxes.shown[0].buttons, MessageBoxes::Buttons::OkCancel);
    const QString prompt = game.prompts().value(0);
    // Only HE may be named. AP also differs from the file, 300 against 220, but that is the
    // player's edit: the file still holds what was first shown.
    QVERIFY2(prompt.contains("HE：显示的是 220，现在是 999") && !prompt.contains("AP") && !prompt.contains("SS"),
             qPrintable(prompt));
    QCOMPARE((QStringList{valueOnDisk(game, "AMMO_TYPE0", "AP"), valueOnDisk(game, "AMMO_TYPE0", "HE"),
                          valueOnDisk(game, "AMMO_TYPE0", "SS")}),
             afterApHeSs);
    QCOMPARE((QStringList{ui->Text1->text(), ui->Text2->text(), ui->Text3->text()}), shownApHeSs);
    // What the window now shows is what it compares with: the next save asks
    // nothing.
    QVERIFY(game.click(ui->Command2));
    QCOMPARE(game.prompts(), QStringList());
}

void TestWeapons::fatigueOffAndBack()
{
    Game game(baseCfg());
    Form1 *w = game.open();
    QCOMPARE(w->page<WeaponsPage>()->ui()->Check1->value(), 0);
    // The message about fatigue being off appears only after three ticks, so they must pass before
    // the click.
    game.tick(3);
    QVERIFY(game.click(w->page<WeaponsPage>()->ui()->Check1));
    QCOMPARE(game.prompts(), QStringList{"恭喜你现在船员不会疲劳了"});
    const QString sec = "FATIGUE_COEF";
    int zero = 0;
    // These four keys get -5 instead of zero and are therefore left out of the count below.
    const QStringList five = {"SpecificFactor60", "SpecificFactor61", "SpecificFactor70", "SpecificFactor71"};
    for (const char *family : {"RegularFactor", "SpecificFactor"})
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j < 2; ++j) {
                const QString key = QStringLiteral("%1%2%3").arg(QLatin1String(family)).arg(i).arg(j);
                const QString v = fatigueKey(game, key);
                // Compared as text, since the file must hold "0.00" in exactly this form.
                zero += v == "0.00";
                if (five.contains(key))
                    QCOMPARE(v, QString("-5"));
            }
    for (int i = 0; i < 12; ++i)
        zero += fatigueKey(game, QStringLiteral("BadWeather%1").arg(i)) == "0.00";
    // Two families of 12 by 2 keys make 48, the weather keys add 12, and the four at -5 are taken
    // off: 48 + 12 - 4 = 56.
    QCOMPARE(zero, 56);
    // Keys just outside the loops, with last digit 2 or weather index 12, must keep the value they
    // had.
    QCOMPARE(fatigueKey(game, "RegularFactor02"), QString("9"));
    QCOMPARE(fatigueKey(game, "BadWeather12"), QString("9"));

    QVERIFY(game.click(w->page<WeaponsPage>()->ui()->Check1));
    QCOMPARE(game.prompts(), QStringList{"已经恢复默认的疲劳度"});
    for (int i = 0; i < 12; ++i) {
        QCOMPARE(fatigueKey(game, QStringLiteral("RegularFactor") + QString::number(i) + "1"), QString("0.001"));
        // Restoring gives index 11 the text "0", indexes 1, 2 and 4 "0.001", and the other eight
        // "0.02".
        const QString weather = i == 11 ? "0" : (i == 1 || i == 2 || i == 4) ? "0.001" : "0.02";
        QCOMPARE(fatigueKey(game, QStringLiteral("BadWeather%1").arg(i)), weather);
    }
    QCOMPARE(fatigueKey(game, "SpecificFactor60"), QString("-0.0000003"));
    QCOMPARE(fatigueKey(game, "SpecificFactor31"), QString("0.00075"));
    QCOMPARE(fatigueKey(game, "SpecificFactor111"), QString("0.02"));
    // Restoring does not touch these three, so they keep the zero written when fatigue was
    // switched off.
    for (const char *kept : {"SpecificFactor01", "SpecificFactor91", "SpecificFactor101"})
        QCOMPARE(fatigueKey(game, kept), QString("0.00"));
}

// Switching off changes only keys that exist. Restoring creates the missing keys it has individual
// values for, such as BadWeather1, but not those it sets in a loop, such as RegularFactor50.
void TestWeapons::fatigueLoopsSkipMissingKeysTableCreatesThem()
{
    Game game(baseCfg(fatigueSection({"BadWeather1", "SpecificFactor71", "RegularFactor50"})));
    Form1 *w = game.open();
    QVERIFY(game.click(w->page<WeaponsPage>()->ui()->Check1));
    QVERIFY(!keyOnDisk(game, "FATIGUE_COEF", "SpecificFactor71"));
    QVERIFY(!keyOnDisk(game, "FATIGUE_COEF", "BadWeather1"));
    QVERIFY(game.click(w->page<WeaponsPage>()->ui()->Check1));
    QCOMPARE(fatigueKey(game, "BadWeather1"), QString("0.001"));
    QCOMPARE(fatigueKey(game, "SpecificFactor71"), QString("-0.0000003"));
    QVERIFY(!keyOnDisk(game, "FATIGUE_COEF", "RegularFactor50"));
    // Index 12 lies past the last one, 11, so a loop running one step too far would show here if
    // it created keys.
    QVERIFY(!keyOnDisk(game, "FATIGUE_COEF", "RegularFactor120"));
}

void TestWeapons::fatigueMessageWaitsForThreeTicks()
{
    Game game(baseCfg());
    Form1 *w = game.open();
    // One tick short of the three needed: the factors are written all the same, and only the
    // message is left out.
    game.tick(2);
    QVERIFY(game.click(w->page<WeaponsPage>()->ui()->Check1));
    QCOMPARE(game.prompts(), QStringList());
    QCOMPARE(fatigueKey(game, "SpecificFactor60"), QString("-5"));
    QVERIFY(game.click(w->page<WeaponsPage>()->ui()->Check1));
    // The restoring message needs no third tick. It also stands alone, so the earlier message was
    // dropped rather than delayed.
    QCOMPARE(game.prompts(), QStringList{"已经恢复默认的疲劳度"});
}

QTEST_MAIN(TestWeapons)
#include "test_weapons.moc"
