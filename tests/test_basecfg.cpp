/*
 * Exercises the settings pages for deck guns, equipment and crew fatigue through the real form,
 * with a made-up configuration file as input. Apart from the first test, which calls two parsing
 * helpers directly, a test builds its own Game from baseCfg(), opens the form, drives its widgets
 * and then compares the file on disk, the recorded writes or the message boxes. The tests share no
 * state, so they don't depend on one another's order. Within a test the order matters: prompts and
 * writes are expected to cover only what happened since they were last taken, and the fatigue
 * message depends on how many ticks have passed.
 */
#include "actions/gamefiles.h"
#include "basecfg/deckgunpage.h"
#include "basecfg/equipmentpage.h"
#include "support/player.h"

#include <QtTest>

namespace {
// Builds the fatigue section with 60 regular keys: 12 x 2 RegularFactor, 12 x 2 SpecificFactor and
// 12 BadWeather. Keys named in leaveOut are dropped, which lets a test see how the page treats a
// key that is absent from the file.
QStringList fatigueSection(const QStringList &leaveOut = {})
{
    QStringList lines = {"[FATIGUE_COEF]"};
    auto add = [&](const QString &key, const QString &value) {
        if (!leaveOut.contains(key))
            lines << key + u'=' + value;
    };
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 2; ++j) {
            add(QStringLiteral("RegularFactor%1%2").arg(i).arg(j), "0.001");
            // Rows 6 and 7 get a negative value because the page treats them apart: switching
            // fatigue off writes -5 there and 0.00 to the other rows.
            add(QStringLiteral("SpecificFactor%1%2").arg(i).arg(j), i == 6 || i == 7 ? "-0.0000003" : "0.01");
        }
    for (int i = 0; i < 12; ++i)
        add(QStringLiteral("BadWeather%1").arg(i), "0.02");
    // These two keys lie just outside the loops (second index 2, row 12). Their value 9 must
    // survive, which shows that the page doesn't run past its ranges. The empty string ends the
    // section with a blank line.
    lines << "RegularFactor02=9" << "BadWeather12=9" << "";
    return lines;
}

// Assembles the whole file. Several tests rely on exact values and key spellings here, so changing
// one entry can break expectations far below.
QByteArray baseCfg(const QStringList &fatigue = fatigueSection())
{
    // The gun sections differ on purpose: 0 and 1 are well formed, 2 has a year below the range
    // and a zero-padded month, 3 has no year, and 4 has a year with a decimal part. EQUIP2 lists
    // its names out of order and mixes one-digit, padded and two-digit numbers to test the listing
    // order.
    QStringList lines = {
        "[AMMO_TYPE0]", "Year=1939", "Month=9", "AP=220", "HE=220", "SS=50", "",
        "[AMMO_TYPE1]", "Year=1942", "Month=6", "AP=250", "HE=250", "SS=40", "",
        "[AMMO_TYPE2]", "Year=1938", "Month=06", "AA=2000", "",
        "[AMMO_TYPE3]", "Month=3", "HE=100", "AA=1600", "",
        "[AMMO_TYPE4]", "Year=1942.0", "Month=5", "AA=10", "",
        "[EQUIP2]", "name0=W", "name10=Z", "name05=X", "name9=Y", "",
        "[EQUIP4]",
    };
    // Thirteen named pieces with two exceptions: piece 3 spells its key YEAR3, to test
    // case-insensitive matching, and piece 5 has no year at all. The others cycle through 1940 to
    // 1944, so piece 12 gets 1942.
    for (int i = 0; i <= 12; ++i) {
        lines << QStringLiteral("name%1=雷达%1").arg(i);
        if (i == 3)
            lines << "YEAR3=1941";
        else if (i != 5)
            lines << QStringLiteral("Year%1=194%2").arg(i).arg(i % 5);
    }
    // A year without a matching name: piece 13 isn't listed, yet a change to the category must
    // still reach it.
    lines << "Year13=1940" << "";
    // Key case differs between the two sections, and SPECIAL1 also has a piece 10, one past the
    // ten pieces that a coating covers.
    lines << "[SPECIAL0]" << "NAME0=C" << "YEAR0=1943" << "";
    lines << "[SPECIAL1]" << "name0=A" << "year0=1943" << "name10=B" << "year10=1944" << "";
    return Fixtures::cfg(lines + fatigue);
}

QString fatigueKey(const Game &game, const QString &key) { return valueOnDisk(game, "FATIGUE_COEF", key); }
} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data supplies the
// rows for the slot of the same name, which then runs once per row.
class TestBaseCfg : public QObject {
    Q_OBJECT
private slots:
    void subyearAndSubMouth();
    void choosingAGunRewritesOnlyAStoredEntry_data();
    void choosingAGunRewritesOnlyAStoredEntry();
    void stockFieldsAndSaveButton();
    void stockChecks_data();
    void stockChecks();
    void yearAndMonthPicksAreWrittenAtOnce();
    void equipmentListingOrder();
    void equipmentYearGoesToTheWholeCategory();
    void coatingsUseSpecialSectionsAndTenPieces();
    void emptyCategoryStillReportsSuccess();
    void failedSaveIsToldInsteadOfSuccess();
    void fatigueOffAndBack();
    void fatigueLoopsSkipMissingKeysTableCreatesThem();
    void fatigueMessageWaitsForThreeTicks();
};

void TestBaseCfg::subyearAndSubMouth()
{
    // The result is a list index counted from 1939, so 1942.0 gives 1942 - 1939 = 3 and 1945 gives
    // the last index, 6. A decimal part is accepted, but exponent notation, text and years outside
    // 1939 to 1945 give no index.
    QCOMPARE(DeckGunPage::Subyear("1939"), std::optional<int>(0));
    QCOMPARE(DeckGunPage::Subyear("1942.0"), std::optional<int>(3));
    QCOMPARE(DeckGunPage::Subyear("1945"), std::optional<int>(6));
    for (const char *t : {"1938", "1946", "", "abc", "1.942e3"})
        QVERIFY(!DeckGunPage::Subyear(t));
    // Months are stricter than years: only the plain spellings count, and the index is the month
    // minus one. Padding, a leading space or a decimal part gives no index.
    QCOMPARE(DeckGunPage::SubMouth("1"), std::optional<int>(0));
    QCOMPARE(DeckGunPage::SubMouth("12"), std::optional<int>(11));
    for (const char *t : {"06", " 6", "13", "", "6.0"})
        QVERIFY(!DeckGunPage::SubMouth(t));
}

// Each row names a gun, the year and month that should appear selected, and the writes expected
// from merely choosing it. An empty string means nothing is selected.
void TestBaseCfg::choosingAGunRewritesOnlyAStoredEntry_data()
{
    QTest::addColumn<QString>("gun");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QStringList>("writes");
    QTest::newRow("1942 and 6") << "8.8cm SK C/35" << "1942" << "6"
                                << QStringList{"AMMO_TYPE1/Year=1942", "AMMO_TYPE1/Month=6"};
    // Both stored values are present but match no list entry (1938 is too early, 06 is padded), so
    // nothing is selected and nothing is written.
    QTest::newRow("1938 and 06") << "3.7cm FK M 42 Twin" << "" << "" << QStringList{};
    QTest::newRow("no year") << "3.7cm FK M 42" << "" << "3" << QStringList{"AMMO_TYPE3/Month=3"};
    // Subyear accepts 1942.0, yet choosing the gun must neither select a year nor rewrite it; only
    // the month is written back.
    QTest::newRow("1942.0") << "3.7cm SK C/30" << "" << "5" << QStringList{"AMMO_TYPE4/Month=5"};
}

void TestBaseCfg::choosingAGunRewritesOnlyAStoredEntry()
{
    QFETCH(QString, gun);
    QFETCH(QString, year);
    QFETCH(QString, month);
    QFETCH(QStringList, writes);
    Game game(baseCfg());
    Ui::Form1 *ui = game.open()->ui();
    const QByteArray before = game.cfg();
    // Drops the writes recorded while the form opened, so the later comparison sees only those
    // caused by choosing the gun.
    game.takeWrites();
    QVERIFY(game.choose(ui->Combo9, gun));
    QVERIFY(ui->Combo10->isEnabled() && ui->Combo11->isEnabled());
    // A negative index means no selection, and whatever text the box then shows is ignored.
    QCOMPARE(ui->Combo10->listIndex() < 0 ? QString() : ui->Combo10->text(), year);
    QCOMPARE(ui->Combo11->listIndex() < 0 ? QString() : ui->Combo11->text(), month);
    QCOMPARE(game.takeWrites(), writes);
    // Writes did happen in some rows, but they put back the value already stored, so the file must
    // stay identical byte for byte.
    QCOMPARE(game.cfg(), before);
    QCOMPARE(game.prompts(), QStringList());
}

void TestBaseCfg::stockFieldsAndSaveButton()
{
    Game game(baseCfg());
    Ui::Form1 *ui = game.open()->ui();
    QVERIFY(game.choose(ui->Combo9, "10.5cm SK C/32"));
    QCOMPARE(ui->Combo9->text(), QString("10.5cm SK C/32"));
    // Fields are shown for the shell kinds present in the gun's section. AMMO_TYPE0 has AP, HE and
    // SS but no AA, so the fourth field and its label stay hidden.
    QCOMPARE((QList<bool>{ui->Text1->isVisible(), ui->Text2->isVisible(), ui->Text3->isVisible(),
                          ui->Text4->isVisible(), ui->Label21->isVisible()}),
             (QList<bool>{true, true, true, false, false}));
    QCOMPARE(ui->Text3->text(), QString("50"));
    QVERIFY(ui->Command2->isHidden());
    QVERIFY(game.click(ui->Text2)); // only the AP field shows the button
    QVERIFY(ui->Command2->isHidden());
    QVERIFY(game.click(ui->Text1));
    QVERIFY(ui->Command2->isVisible());
    // Switching to a gun that has only AA swaps the visible fields, but the save button, once
    // shown, stays shown.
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

void TestBaseCfg::stockChecks_data()
{
    // Starting from AP=220 and HE=220, each row gives the typed texts, the box titles expected in
    // order and the values then on disk. The fields are judged separately: a rejected one keeps
    // 220 while the other is still saved.
    QTest::addColumn<QString>("ap");
    QTest::addColumn<QString>("he");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("apAfter");
    QTest::addColumn<QString>("heAfter");
    const QString box = "输入错误", last = "出错";
    // The upper limit is inclusive, and the next row shows that a fraction such as 0.5 passes,
    // while 0 and negative numbers are refused.
    QTest::newRow("upper bound") << "20000" << "150" << QStringList{} << "20000" << "150";
    QTest::newRow("fraction") << "0.5" << "150" << QStringList{} << "0.5" << "150";
    QTest::newRow("above") << "20001" << "150" << QStringList{box} << "220" << "150";
    QTest::newRow("zero") << "0" << "150" << QStringList{box} << "220" << "150";
    QTest::newRow("negative") << "-3" << "150" << QStringList{box} << "220" << "150";
    // Text that isn't a plain number gets the ordinary box plus a closing one, whereas a number
    // out of range gets only the first.
    QTest::newRow("letters") << "abc" << "150" << QStringList{box, last} << "220" << "150";
    // Exponent notation counts as non-numeric, so 1e3 is refused although it equals 1000. Each bad
    // field brings its own box, but the closing box comes once, after both.
    QTest::newRow("two failures, one closing box") << "abc" << "1e3" << QStringList{box, box, last} << "220"
                                                   << "220";
    QTest::newRow("empty") << "" << "7" << QStringList{box, last} << "220" << "7";
}

void TestBaseCfg::stockChecks()
{
    QFETCH(QString, ap);
    QFETCH(QString, he);
    QFETCH(QStringList, titles);
    QFETCH(QString, apAfter);
    QFETCH(QString, heAfter);
    Game game(baseCfg());
    Ui::Form1 *ui = game.open()->ui();
    QVERIFY(game.choose(ui->Combo9, "10.5cm SK C/32"));
    QVERIFY(game.click(ui->Text1));
    QVERIFY(game.type(ui->Text1, ap));
    QVERIFY(game.type(ui->Text2, he));
    // Forgets boxes from the setup steps so that only those raised by saving are compared.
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
    // The SS field wasn't edited, so a failure in another field must leave its value as it was.
    QCOMPARE(valueOnDisk(game, "AMMO_TYPE0", "SS"), QString("50"));
}

void TestBaseCfg::yearAndMonthPicksAreWrittenAtOnce()
{
    Game game(baseCfg());
    Ui::Form1 *ui = game.open()->ui();
    // This gun starts with no year or month selected, so the picks below replace values that the
    // lists can't represent. The save button isn't clicked: each pick reaches the file by itself.
    QVERIFY(game.choose(ui->Combo9, "3.7cm FK M 42 Twin"));
    QVERIFY(game.choose(ui->Combo10, "1944"));
    QVERIFY(game.choose(ui->Combo11, "12"));
    QCOMPARE(valueOnDisk(game, "AMMO_TYPE2", "Year"), QString("1944"));
    QCOMPARE(valueOnDisk(game, "AMMO_TYPE2", "Month"), QString("12"));
    QCOMPARE(game.prompts(), QStringList());
}

void TestBaseCfg::equipmentListingOrder()
{
    // A regular category tries 0 to 9 first and then 00 to 99, which makes 10 + 100 = 110 numbers;
    // index 9 is therefore "9" and index 10 is "00". Category 7 has only ten.
    QCOMPARE(GameFiles::Equipment::pieceNumbers(0).size(), 110);
    QCOMPARE(GameFiles::Equipment::pieceNumbers(0).mid(9, 3), (QStringList{"9", "00", "01"}));
    QCOMPARE(GameFiles::Equipment::pieceNumbers(7).size(), 10);
    Game game(baseCfg());
    Ui::Form1 *ui = game.open()->ui();
    // The year list can't be used until a category has been chosen.
    QVERIFY(!game.reachable(ui->Combo13));
    QVERIFY(game.choose(ui->Combo12, "听音器"));
    QStringList names;
    for (int i = 0; i < ui->List1->count(); ++i)
        names << ui->List1->item(i)->text();
    // The order follows the piece numbers rather than the file: 0, 9, 05, 10 gives W, Y, X, Z,
    // although the file has them as W, Z, X, Y.
    QCOMPARE(names, (QStringList{"W", "Y", "X", "Z"}));
    QVERIFY(ui->Combo13->isEnabled());
    // Choosing a category enables the year list, but the apply button still waits for a year.
    QVERIFY(!ui->Command3->isEnabled());
}

void TestBaseCfg::equipmentYearGoesToTheWholeCategory()
{
    Game game(baseCfg());
    Ui::Form1 *ui = game.open()->ui();
    QVERIFY(game.choose(ui->Combo12, "雷达"));
    QCOMPARE(ui->List1->count(), 13);
    QCOMPARE(ui->List1->item(12)->text(), QString("雷达12"));
    QVERIFY(game.choose(ui->Combo13, "1943"));
    QVERIFY(game.click(ui->Command3));
    QCOMPARE(game.prompts(), QStringList{"修改成功"});
    // The change covers the category's stored years, not just the listed pieces: 13 has no name
    // and is still updated. Piece 3 is found despite its uppercase key.
    for (int i : {0, 1, 2, 3, 4, 6, 12, 13})
        QCOMPARE(valueOnDisk(game, "EQUIP4", QStringLiteral("Year%1").arg(i)), QString("1943"));
    // Only the value is replaced; the key keeps its original spelling and the line its CRLF
    // ending.
    QVERIFY(game.cfg().contains("YEAR3=1943\r\n"));
    // A year is changed only where one exists, so piece 5 must not gain a key.
    QVERIFY(!keyOnDisk(game, "EQUIP4", "Year5"));
}

void TestBaseCfg::coatingsUseSpecialSectionsAndTenPieces()
{
    Game game(baseCfg());
    Ui::Form1 *ui = game.open()->ui();
    QVERIFY(game.choose(ui->Combo12, "反雷达涂层"));
    QVERIFY(ui->Combo13->isEnabled());
    // Piece 10 is in the section but is beyond the coating's ten pieces, so it is neither listed
    // here nor given the new year below.
    QCOMPARE(ui->List1->count(), 1);
    QCOMPARE(ui->List1->item(0)->text(), QString("A"));
    QVERIFY(game.choose(ui->Combo13, "1945"));
    QVERIFY(game.click(ui->Command3));
    QCOMPARE(valueOnDisk(game, "SPECIAL1", "year0"), QString("1945"));
    QCOMPARE(valueOnDisk(game, "SPECIAL1", "year10"), QString("1944"));
    // The year stays chosen for the next category.
    QVERIFY(game.choose(ui->Combo12, "反声纳涂层"));
    QCOMPARE(ui->List1->item(0)->text(), QString("C"));
    QVERIFY(game.click(ui->Command3));
    // No year was picked again before this click. The uppercase key in SPECIAL0 is matched and
    // keeps its spelling.
    QVERIFY(game.cfg().contains("YEAR0=1945\r\n"));
}

void TestBaseCfg::emptyCategoryStillReportsSuccess()
{
    Game game(baseCfg());
    Ui::Form1 *ui = game.open()->ui();
    // The file has no section for this category, so applying a year finds nothing to change: the
    // success message still appears and the file stays as it was.
    const QByteArray before = game.cfg();
    QVERIFY(game.choose(ui->Combo12, "声纳探测"));
    QCOMPARE(ui->List1->count(), 0);
    QVERIFY(game.choose(ui->Combo13, "1940"));
    QVERIFY(game.click(ui->Command3));
    QCOMPARE(game.prompts(), QStringList{"修改成功"});
    QCOMPARE(game.cfg(), before);
}

void TestBaseCfg::failedSaveIsToldInsteadOfSuccess()
{
    Game game(baseCfg());
    Ui::Form1 *ui = game.open()->ui();
    QVERIFY(game.choose(ui->Combo12, "雷达"));
    QVERIFY(game.choose(ui->Combo13, "1943"));
    // The file turns into something this program must not rewrite.
    QVERIFY(Fixtures::writeFile(game.cfgPath(), game.cfg() + QByteArray(1, '\0')));
    const QByteArray before = game.cfg();
    QVERIFY(game.click(ui->Command3));
    QStringList prompts = game.prompts();
    QCOMPARE(prompts.size(), 1);
    QVERIFY(prompts[0].contains("basic.cfg"));

    // Neither fatigue message follows a write that did not happen.
    game.tick(5);
    QVERIFY(game.click(ui->Check1));
    QCOMPARE(ui->Check1->value(), 0); // the box goes back to what the file says
    // Sets the box by hand so that the next click tries the opposite direction, restoring the
    // defaults. That write fails too, and the box returns to checked.
    ui->Check1->setChecked(true);
    QVERIFY(game.click(ui->Check1));
    QCOMPARE(ui->Check1->value(), 1);
    prompts = game.prompts();
    // Two clicks give exactly two failure messages, both naming the file, with no success message
    // among them.
    QCOMPARE(prompts.size(), 2);
    for (const QString &p : prompts)
        QVERIFY2(p.contains("basic.cfg"), qPrintable(p));
    QCOMPARE(game.cfg(), before);
}

void TestBaseCfg::fatigueOffAndBack()
{
    Game game(baseCfg());
    Form1 *w = game.open();
    QCOMPARE(w->ui()->Check1->value(), 0);
    // Three ticks are needed before switching fatigue off brings up its message.
    game.tick(3);
    QVERIFY(game.click(w->ui()->Check1));
    QCOMPARE(game.prompts(), QStringList{"恭喜你现在船员不会疲劳了"});
    const QString sec = "FATIGUE_COEF";
    int zero = 0;
    const QStringList five = {"SpecificFactor60", "SpecificFactor61", "SpecificFactor70", "SpecificFactor71"};
    for (const char *family : {"RegularFactor", "SpecificFactor"})
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j < 2; ++j) {
                const QString key = QStringLiteral("%1%2%3").arg(QLatin1String(family)).arg(i).arg(j);
                const QString v = fatigueKey(game, key);
                zero += v == "0.00";
                if (five.contains(key))
                    QCOMPARE(v, QString("-5"));
            }
    for (int i = 0; i < 12; ++i)
        zero += fatigueKey(game, QStringLiteral("BadWeather%1").arg(i)) == "0.00";
    // Of the 60 keys, the four in rows 6 and 7 become -5, which leaves 60 - 4 = 56 at 0.00. The
    // comparison is textual, so 0 or 0.0 wouldn't count.
    QCOMPARE(zero, 56);
    QCOMPARE(fatigueKey(game, "RegularFactor02"), QString("9"));
    QCOMPARE(fatigueKey(game, "BadWeather12"), QString("9"));

    QVERIFY(game.click(w->ui()->Check1));
    QCOMPARE(game.prompts(), QStringList{"已经恢复默认的疲劳度"});
    // Restoring writes fixed defaults rather than the values the file had before: BadWeather1 was
    // 0.02 and comes back as 0.001, and SpecificFactor31 was 0.01 and comes back as 0.00075.
    for (int i = 0; i < 12; ++i) {
        QCOMPARE(fatigueKey(game, QStringLiteral("RegularFactor") + QString::number(i) + "1"), QString("0.001"));
        const QString weather = i == 11 ? "0" : (i == 1 || i == 2 || i == 4) ? "0.001" : "0.02";
        QCOMPARE(fatigueKey(game, QStringLiteral("BadWeather%1").arg(i)), weather);
    }
    QCOMPARE(fatigueKey(game, "SpecificFactor60"), QString("-0.0000003"));
    QCOMPARE(fatigueKey(game, "SpecificFactor31"), QString("0.00075"));
    QCOMPARE(fatigueKey(game, "SpecificFactor111"), QString("0.02"));
    // Restoring doesn't write these three keys, so they keep the 0.00 from the first click.
    for (const char *kept : {"SpecificFactor01", "SpecificFactor91", "SpecificFactor101"})
        QCOMPARE(fatigueKey(game, kept), QString("0.00"));
}

void TestBaseCfg::fatigueLoopsSkipMissingKeysTableCreatesThem()
{
    // Leaves out one key of each family, since absent keys are treated differently depending on
    // the direction and the family.
    Game game(baseCfg(fatigueSection({"BadWeather1", "SpecificFactor71", "RegularFactor50"})));
    Form1 *w = game.open();
    QVERIFY(game.click(w->ui()->Check1));
    // Switching fatigue off only changes keys that exist and creates none.
    QVERIFY(!keyOnDisk(game, "FATIGUE_COEF", "SpecificFactor71"));
    QVERIFY(!keyOnDisk(game, "FATIGUE_COEF", "BadWeather1"));
    QVERIFY(game.click(w->ui()->Check1));
    // Restoring does create the missing BadWeather and SpecificFactor keys, whereas the missing
    // RegularFactor key stays absent.
    QCOMPARE(fatigueKey(game, "BadWeather1"), QString("0.001"));
    QCOMPARE(fatigueKey(game, "SpecificFactor71"), QString("-0.0000003"));
    QVERIFY(!keyOnDisk(game, "FATIGUE_COEF", "RegularFactor50"));
    // Row 12 is past the last row, so the restore must not create it.
    QVERIFY(!keyOnDisk(game, "FATIGUE_COEF", "RegularFactor120"));
}

void TestBaseCfg::fatigueMessageWaitsForThreeTicks()
{
    Game game(baseCfg());
    Form1 *w = game.open();
    // One tick short of the three needed: the click still changes the file, but no message
    // appears.
    game.tick(2);
    QVERIFY(game.click(w->ui()->Check1));
    QCOMPARE(game.prompts(), QStringList());
    QCOMPARE(fatigueKey(game, "SpecificFactor60"), QString("-5"));
    // The restore message isn't held back: it appears although no further tick has passed.
    QVERIFY(game.click(w->ui()->Check1));
    QCOMPARE(game.prompts(), QStringList{"已经恢复默认的疲劳度"});
}

// Supplies main() with the Qt application object that the widgets need. As the class with Q_OBJECT
// is defined in a source file, its moc output has to be included below it, or the program won't
// link.
QTEST_MAIN(TestBaseCfg)
#include "test_basecfg.moc"
