/*
 * Drives the career page of the main window as a player would and checks the boxes shown and the
 * files left on disk. A test usually builds a Career folder, opens the window and picks save
 * state, career and record line in that order, since each choice fills the next. Command4 then
 * saves the record, while Command9 and Command10 raise and restore the crew's hit points. The save
 * state decides the record files: careers.cfg with patrols.cfg after a patrol, Patrols_0.cfg
 * before one. game.prompts() hands over the boxes and forgets them, so anything needed from
 * boxes.shown must be read first.
 */
#include "actions/gamefiles.h"
#include "career/careerpage.h"
#include "host/documents.h"
#include "support/gamefiles.h"
#include "support/fakegame.h"
#include "support/player.h"
#include "host/runninggame.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QShortcut>
#include <QSignalSpy>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {
// These are entries of Combo21 and are chosen by their text; a record's line in List2 ends with
// the same words.
const QString modeAfter = QStringLiteral("任务完成后待在基地中");
const QString modeBefore = QStringLiteral("任务出发前待在基地中");

QByteArray basicCfg() { return Fixtures::cfg({"[FATIGUE_COEF]", "SpecificFactor60=-0.0000003"}); }

// The keys of a record section as the game writes them, marked with its index.
QStringList record(const QString &section, int k)
{
    // The values let a mixed-up field or record show. For k = 12 the start year is 1951, the
    // promotions 12 % 10 = 2 and the wounded count 13, while the other counts stay at 2 to 7 in
    // file order.
    return {"[" + section + "]",
            "startyear=" + QString::number(1939 + k),
            "PromotionsNb=" + QString::number(k % 10),
            "NbMedalsWounded=" + QString::number(k + 1),
            "NbMedalsUboat=2",
            "NbMedalsFront=3",
            "NbMedalsKnights=4",
            "NbMedalsGerman=5",
            "NbMedals1stCross=6",
            "NbMedals2ndCross=7",
            "AssignQual=YES",
            ""};
}

// A career folder of the test's game: careers.cfg with renown per record,
// patrols.cfg with `count` and `records` records, Patrols_0.cfg with
// `records0` records (DeltaRenown), in the given folder name.
struct Career {
    QString dir;

    // The count is a text of its own, apart from the number of sections written, so that a test
    // can make the two disagree or pass something that is no number.
    Career(const Game &game, const QString &name, const QString &count, int records, int records0)
        : dir(game.careersDir() + "/" + name)
    {
        QStringList careers, patrols{"[init]", "Patrols=" + count, ""}, patrols0;
        for (int k = 0; k < records; ++k) {
            // recordSection pads the index to three digits: 4 gives "CAREER 004" and 12 gives
            // "CAREER 012". The tests spell such names out themselves when they read values back.
            careers << "[" + GameFiles::Career::recordSection("CAREER ", k) + "]" << "Renown=" + QString::number(1000 * k)
                    << "";
            patrols << record(GameFiles::Career::recordSection("PATROL ", k), k);
        }
        // record() ends with a blank line, which does not end the section, so DeltaRenown still
        // belongs to the record before it. Renown steps by 1000 and DeltaRenown by 10, so a value
        // read from the wrong file is noticed.
        for (int k = 0; k < records0; ++k)
            patrols0 << record(GameFiles::Career::recordSection("PATROL ", k), k)
                     << "DeltaRenown=" + QString::number(10 * k);
        write("careers.cfg", careers);
        write("patrols.cfg", patrols);
        write("Patrols_0.cfg", patrols0);
    }
    QString path(const QString &file) const { return dir + "/" + file; }
    void write(const QString &file, const QStringList &lines) const { Fixtures::writeFile(path(file), Fixtures::cfg(lines)); }
    QByteArray bytes(const QString &file) const { return Fixtures::readFile(path(file)); }
    QString value(const QString &file, const QString &section, const QString &key) const
    {
        // A new session for each call reads the disk and not the window's state. It ends on
        // return, so it holds no lock on the files while the window goes on working.
        ProfileSession session(dir, *CodePage::byName("GBK"), programFolders());
        return session.get(section, key, file);
    }
};

QStringList listLines(const ListBox *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The record fields Text5 .. Text13 as shown.
QStringList fields(Ui::CareerPage *ui)
{
    // In this order the boxes hold renown, promotions, then the medals: wounded, U-boat, front,
    // knights, German, first and second cross. The expected lists in the tests rely on it.
    QStringList out;
    for (TextBox *box : {ui->Text5, ui->Text6, ui->Text7, ui->Text8, ui->Text9, ui->Text10, ui->Text11, ui->Text12,
                         ui->Text13})
        out << box->text();
    return out;
}
// Chooses the save state, the career and the record line, as a player does.
bool pickRecord(Game &game, const QString &mode, const QString &career, int line)
{
    Ui::CareerPage *ui = game.career();
    // The order matters: the career can't be chosen before a mode, and the lines appear with the
    // career. The && stops at the first choice that fails. Lines count from 0, like the records.
    return game.choose(ui->Combo21, mode) && game.choose(ui->Combo15, career) && game.chooseLine(ui->List2, line);
}
} // namespace

class TestCareer : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once per row. Each
    // run makes its own Game and Career.
    void listing_data();
    void listing();
    void modeChangeEmptiesTheListAndDisablesTheButtons();
    void recordAfterPatrolUsesCareerAndPatrolSections();
    void recordBeforePatrolUsesPatrols0Only();
    void checks_data();
    void checks();
    void onlyTheFirstFailingFieldIsReported();
    void storedAsChecked_data();
    void storedAsChecked();
    void recordChangedMeanwhileAsksFirst_data();
    void recordChangedMeanwhileAsksFirst();
    void assignQual_data();
    void assignQual();
    void valueTheFileCannotHoldWritesNothing();
    void typedModeMatchesNeither();
    void crewApplyAndRestore();
    void crewApplyScan();
    void crewBeforePatrolNamesRecordTwoAsTwenty();
    void crewFailures();
    void unusableCrewBackupChangesNothing_data();
    void unusableCrewBackupChangesNothing();
    void careerFilesFoundWithoutRegardToCase();
    void aRunningGameIsToldAndAskedFirst();
    void careersFolderChosenInTheWindow();
};

void TestCareer::listing_data()
{
    QTest::addColumn<QString>("mode");
    // The text after "Patrols="; records is the number of sections really present, and lines the
    // number that must be listed.
    QTest::addColumn<QString>("count");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("lines");

    QTest::newRow("after, 3 of 3") << modeAfter << "3" << 3 << 3;
    // Before a patrol the list goes one record past the count: records 0 to 3 for a count of 3.
    // When record 3 is missing, as in the next row, it ends at 3 lines.
    QTest::newRow("before, 3: one more is tried") << modeBefore << "3" << 4 << 4;
    QTest::newRow("before, 3 with 3 records") << modeBefore << "3" << 3 << 3;
    QTest::newRow("after, 12: PATROL 010 and 011") << modeAfter << "12" << 12 << 12;
    QTest::newRow("before, 10: PATROL 010") << modeBefore << "10" << 12 << 11;
    // The count promises 5 but only records 0 and 1 exist; the first missing section ends the
    // list.
    QTest::newRow("after, gap ends the list") << modeAfter << "5" << 2 << 2;
    QTest::newRow("after, 0") << modeAfter << "0" << 3 << 0;
    // The extra record applies to a count of 0 as well, so record 0 is listed. A count of -2 still
    // gives nothing in either mode.
    QTest::newRow("before, 0: record 0 only") << modeBefore << "0" << 3 << 1;
    QTest::newRow("after, negative") << modeAfter << "-2" << 3 << 0;
    QTest::newRow("before, negative") << modeBefore << "-2" << 3 << 0;
    // A text that is no number counts as 0: no line after a patrol, and record 0 alone before one.
    QTest::newRow("after, no number") << modeAfter << "x" << 3 << 0;
    QTest::newRow("before, no number") << modeBefore << "" << 3 << 1;
}

void TestCareer::listing()
{
    QFETCH(QString, mode);
    QFETCH(QString, count);
    QFETCH(int, records);
    QFETCH(int, lines);
    Game game(basicCfg());
    // Both patrol files get the same records, but the count stands in patrols.cfg alone, so the
    // rows before a patrol take it from there too.
    const Career career(game, "Alpha", count, records, records);
    Ui::CareerPage *ui = game.open()->page<CareerPage>()->ui();
    QVERIFY(!ui->Combo15->isEnabled()); // a mode comes first
    QVERIFY(game.choose(ui->Combo21, mode));
    QVERIFY(game.choose(ui->Combo15, "Alpha"));

    QStringList expected;
    const QString suffix = mode == modeAfter ? "  任务完成后待在基地中" : "  任务出发前待在基地中";
    // The text counts patrols from 1 while records count from 0, so record 0 reads as one patrol
    // done. This holds in both modes.
    for (int k = 0; k < lines; ++k)
        expected << "完成巡逻" + QString::number(k + 1) + "次" + suffix;
    QCOMPARE(listLines(ui->List2), expected);
    // Listing a career is not enough: the buttons wait until a record line is chosen.
    for (QPushButton *b : {ui->Command4, ui->Command9, ui->Command10})
        QVERIFY(!b->isEnabled());
    QCOMPARE(game.prompts(), QStringList());
}

void TestCareer::modeChangeEmptiesTheListAndDisablesTheButtons()
{
    Game game(basicCfg());
    // Three records after a patrol but two in Patrols_0.cfg, so the two lines at the end can only
    // come from the other file.
    const Career career(game, "Alpha", "3", 3, 2);
    Ui::CareerPage *ui = game.open()->page<CareerPage>()->ui();
    QVERIFY(pickRecord(game, modeAfter, "Alpha", 1));
    for (QPushButton *b : {ui->Command4, ui->Command9, ui->Command10})
        QVERIFY(b->isEnabled());
    const QStringList shown = fields(ui);

    QVERIFY(game.choose(ui->Combo21, modeBefore));
    QCOMPARE(ui->List2->count(), 0);
    for (QPushButton *b : {ui->Command4, ui->Command9, ui->Command10})
        QVERIFY(!b->isEnabled());
    QCOMPARE(fields(ui), shown); // the fields keep what they showed
    // The career has to be chosen again to fill the list for the new mode; changing the mode alone
    // leaves it empty.
    QVERIFY(game.choose(ui->Combo15, "Alpha"));
    QCOMPARE(ui->List2->count(), 2);
    QVERIFY(ui->List2->item(0)->text().endsWith("  任务出发前待在基地中"));
}

void TestCareer::recordAfterPatrolUsesCareerAndPatrolSections()
{
    Game game(basicCfg());
    // Thirteen records make the last one number 12, which tests a two-digit index and has a record
    // 011 beside it to be left alone.
    const Career career(game, "Alpha", "13", 13, 13);
    const QByteArray patrols0 = career.bytes("Patrols_0.cfg");
    Ui::CareerPage *ui = game.open()->page<CareerPage>()->ui();
    QVERIFY(pickRecord(game, modeAfter, "Alpha", 12));
    // Renown is 1000 * 12, promotions 12 % 10 = 2 and wounded 12 + 1 = 13; the rest are the fixed
    // 2 to 7 of record().
    QCOMPARE(fields(ui), (QStringList{"12000", "2", "13", "2", "3", "4", "5", "6", "7"}));
    QCOMPARE(ui->Check2->value(), 1);

    QVERIFY(game.type(ui->Text5, "300000"));
    // The leading blank is typed on purpose: the file must get the bare 7.5, seen in the raw bytes
    // below.
    QVERIFY(game.type(ui->Text6, " 7.5"));
    QVERIFY(game.type(ui->Text13, "99"));
    // The box was ticked by AssignQual=YES, so this click clears it and the save writes "No".
    QVERIFY(game.click(ui->Check2));
    QVERIFY(game.click(ui->Command4));
    QCOMPARE(game.prompts(), QStringList{"存档修改成功！"});
    QCOMPARE(game.boxes.shown.isEmpty(), true);

    QCOMPARE(career.value("careers.cfg", "CAREER 012", "Renown"), QString("300000"));
    // Record 011 keeps its renown and its AssignQual: the save reaches the chosen sections and not
    // their neighbours.
    QCOMPARE(career.value("careers.cfg", "CAREER 011", "Renown"), QString("11000"));
    QVERIFY(career.bytes("patrols.cfg").contains("PromotionsNb=7.5\r\n")); // stored as checked
    QCOMPARE(career.value("patrols.cfg", "PATROL 012", "NbMedals2ndCross"), QString("99"));
    QCOMPARE(career.value("patrols.cfg", "PATROL 012", "NbMedalsWounded"), QString("13"));
    QCOMPARE(career.value("patrols.cfg", "PATROL 012", "AssignQual"), QString("No"));
    QCOMPARE(career.value("patrols.cfg", "PATROL 011", "AssignQual"), QString("YES"));
    QCOMPARE(career.bytes("Patrols_0.cfg"), patrols0);
}

void TestCareer::recordBeforePatrolUsesPatrols0Only()
{
    Game game(basicCfg());
    const Career career(game, "Alpha", "4", 5, 5);
    const QByteArray careers = career.bytes("careers.cfg"), patrols = career.bytes("patrols.cfg");
    Ui::CareerPage *ui = game.open()->page<CareerPage>()->ui();
    QVERIFY(pickRecord(game, modeBefore, "Alpha", 4));
    // Record 4 holds 10 * 4. In this mode Text5 shows and saves DeltaRenown, not the Renown of
    // careers.cfg.
    QCOMPARE(ui->Text5->text(), QString("40")); // DeltaRenown
    QVERIFY(game.type(ui->Text5, "55"));
    QVERIFY(game.type(ui->Text8, "0"));
    QVERIFY(game.click(ui->Command4));
    QCOMPARE(game.prompts(), QStringList{"存档修改成功！"});
    QCOMPARE(career.value("Patrols_0.cfg", "PATROL 004", "DeltaRenown"), QString("55"));
    QCOMPARE(career.value("Patrols_0.cfg", "PATROL 004", "NbMedalsUboat"), QString("0"));
    // The line break in front is needed, because "DeltaRenown=" itself contains "Renown=".
    QVERIFY(!career.bytes("Patrols_0.cfg").contains("\nRenown="));
    QCOMPARE(career.bytes("careers.cfg"), careers);
    QCOMPARE(career.bytes("patrols.cfg"), patrols);
}

void TestCareer::checks_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("prompt"); // empty: passes

    // The whole prompt is compared, including the \r between its lines.
    const QString renown = "“声望”数据输入错误！\r请输入0-300000之间的数\r所有数据未保存！";
    const QString promotions = "“晋升”数据输入错误！\r请输入0-99之间的数\r所有数据未保存！";
    QTest::newRow("renown 300000") << "Text5" << "300000" << "";
    QTest::newRow("renown 0") << "Text5" << "0" << "";
    // Both limits belong to the range, and the number is compared unrounded: 300000 passes and
    // 300000.5 does not. Fractions within the range are accepted, as 7.5 is for promotions
    // elsewhere.
    QTest::newRow("renown 300000.5") << "Text5" << "300000.5" << renown;
    QTest::newRow("renown 300001") << "Text5" << "300001" << renown;
    QTest::newRow("renown -1") << "Text5" << "-1" << renown;
    QTest::newRow("renown empty") << "Text5" << "" << renown;
    QTest::newRow("renown text") << "Text5" << "abc" << renown;
    // 1e3 and 1,000 would lie within the range as numbers; they are refused for the way they are
    // written.
    QTest::newRow("renown exponent") << "Text5" << "1e3" << renown;
    QTest::newRow("renown thousands") << "Text5" << "1,000" << renown;
    QTest::newRow("promotions 99") << "Text6" << "99" << "";
    QTest::newRow("promotions 100") << "Text6" << "100" << promotions;
    QTest::newRow("knights 99.5") << "Text10" << "99.5"
                                   << "“骑士十字勋章”数据输入错误！\r请输入0-99之间的数\r所有数据未保存！";
    QTest::newRow("2nd cross nan") << "Text13" << "nan"
                                    << "“二级铁十字勋章”数据输入错误！\r请输入0-99之间的数\r所有数据未保存！";
}

void TestCareer::checks()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, prompt);
    Game game(basicCfg());
    const Career career(game, "Alpha", "1", 1, 1);
    const QByteArray careers = career.bytes("careers.cfg"), patrols = career.bytes("patrols.cfg");
    Ui::CareerPage *ui = game.open()->page<CareerPage>()->ui();
    QVERIFY(pickRecord(game, modeAfter, "Alpha", 0));
    // The field column must be the object name of a text box on the page, since that is how the
    // box is found.
    QVERIFY(game.type(game.window()->findChild<TextBox *>(field), text));
    QVERIFY(game.click(ui->Command4));
    if (prompt.isEmpty()) {
        QCOMPARE(game.prompts(), QStringList{"存档修改成功！"});
        return;
    }
    QCOMPARE(game.boxes.shown.size(), 1);
    QCOMPARE(game.boxes.shown[0].prompt, prompt);
    QCOMPARE(game.boxes.shown[0].title, QString("你出错啦！"));
    // A refused renown must also keep the other fields of the record from being written, so both
    // files are compared.
    QCOMPARE(career.bytes("careers.cfg"), careers);
    QCOMPARE(career.bytes("patrols.cfg"), patrols);
}

void TestCareer::onlyTheFirstFailingFieldIsReported()
{
    Game game(basicCfg());
    const Career career(game, "Alpha", "1", 1, 1);
    const QByteArray patrols = career.bytes("patrols.cfg");
    Ui::CareerPage *ui = game.open()->page<CareerPage>()->ui();
    QVERIFY(pickRecord(game, modeAfter, "Alpha", 0));
    QVERIFY(game.type(ui->Text6, "5")); // changed, and must not be written
    QVERIFY(game.type(ui->Text12, "100"));
    // Typed after Text12, yet Text8 is the one reported: the fields are checked in their own
    // order, not in the order they were changed.
    QVERIFY(game.type(ui->Text8, "x"));
    QVERIFY(game.click(ui->Command4));
    QCOMPARE(game.prompts(), QStringList{"“U艇战斗徽章”数据输入错误！\r请输入0-99之间的数\r所有数据未保存！"});
    QCOMPARE(career.bytes("patrols.cfg"), patrols);
}

// What is stored is the number that passed the check, in plain ASCII; text
// with other characters is refused, naming the field.
void TestCareer::storedAsChecked_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored"); // empty: refused
    // Spaces and tabs around the number are dropped. A sign is kept as typed, so +3 is stored as
    // "+3" and not as 3.
    QTest::newRow("blanks around") << " 5 " << "5";
    QTest::newRow("trailing spaces") << "5   " << "5";
    QTest::newRow("tab") << "\t7" << "7";
    QTest::newRow("point") << "12.5" << "12.5";
    QTest::newRow("sign") << "+3" << "+3";
    QTest::newRow("ideographic space") << QString::fromUtf8("\u30005") << "";
    // Vertical tab and form feed count as white space in C and Qt, but not here: they are refused
    // instead of being trimmed away.
    QTest::newRow("vertical tab") << "\v5" << "";
    QTest::newRow("form feed") << "5\f" << "";
    QTest::newRow("full-width digits") << QString::fromUtf8("５") << "";
    QTest::newRow("blank inside") << "1 2" << "";
    // Ten thousand zeros and a 5 still make the number 5, well within the range; the row shows
    // that such a text is refused all the same.
    QTest::newRow("very long") << QString(10000, '0') + "5" << "";
}

void TestCareer::storedAsChecked()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    Game game(basicCfg());
    const Career career(game, "Alpha", "1", 1, 1);
    const QByteArray patrols = career.bytes("patrols.cfg");
    Ui::CareerPage *ui = game.open()->page<CareerPage>()->ui();
    QVERIFY(pickRecord(game, modeAfter, "Alpha", 0));
    ui->Text6->setText(text); // pasted: typing would not bring every character
    QVERIFY(game.click(ui->Command4));
    if (stored.isEmpty()) {
        QCOMPARE(game.prompts(), QStringList{"“晋升”数据输入错误！\r请输入0-99之间的数\r所有数据未保存！"});
        QCOMPARE(career.bytes("patrols.cfg"), patrols);
        return;
    }
    QCOMPARE(game.prompts(), QStringList{"存档修改成功！"});
    // The line end is part of the match, so a blank left behind the number would fail the test.
    QVERIFY(career.bytes("patrols.cfg").contains("PromotionsNb=" + stored.toLatin1() + "\r\n"));
}

// Another program changed the record's files after it was shown: the player
// is asked; OK writes, Cancel shows the record anew and writes nothing.
void TestCareer::recordChangedMeanwhileAsksFirst_data()
{
    QTest::addColumn<bool>("write");
    QTest::newRow("write") << true;
    QTest::newRow("reload") << false;
}

void TestCareer::recordChangedMeanwhileAsksFirst()
{
    QFETCH(bool, write);
    Game game(basicCfg());
    const Career career(game, "Alpha", "1", 1, 1);
    Ui::CareerPage *ui = game.open()->page<CareerPage>()->ui();
    QVERIFY(pickRecord(game, modeAfter, "Alpha", 0));
    QVERIFY(game.type(ui->Text6, "7"));
    // The game writes the record meanwhile, and is done with it (on Windows
    // its lock lasts as long as its session).
    {
        ProfileSession other(career.dir, *CodePage::byName("GBK"), programFolders());
        // The record on screen still shows 2 for this key, so the 42 later tells the file's value
        // from the one shown.
        QVERIFY(other.set("PATROL 000", "NbMedalsUboat", "42", "patrols.cfg").ok());
        QVERIFY(other.commit().ok());
    }
    const QByteArray changed = career.bytes("patrols.cfg");
    // The answer must be set before the click that brings up the box. With none set the recorded
    // box is accepted, which is what the write row relies on.
    if (!write)
        game.boxes.setNextAnswer(MessageBoxes::Answer::Cancel);
    QVERIFY(game.click(ui->Command4));
    const QStringList prompts = game.prompts();
    QVERIFY2(prompts.value(0).startsWith("存档文件已被其他程序修改"), qPrintable(prompts.join('|')));
    if (write) {
        QCOMPARE(prompts.value(1), QString("存档修改成功！"));
        // The 7 typed before the other program's change is the value that ends up in the file.
        QCOMPARE(career.value("patrols.cfg", "PATROL 000", "PromotionsNb"), QString("7"));
        // A second save of the same record does not ask again.
        QVERIFY(game.click(ui->Command4));
        QCOMPARE(game.prompts(), QStringList{"存档修改成功！"});
    } else {
        QCOMPARE(prompts.size(), 1);
        QCOMPARE(career.bytes("patrols.cfg"), changed);
        // Text8 has moved from 2 to the 42 of the other program, so the fields were really read
        // anew.
        QCOMPARE(ui->Text8->text(), QString("42"));
    }
}

void TestCareer::assignQual_data()
{
    QTest::addColumn<QString>("stored"); // "-": no such key
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("saved");
    // Only the exact spelling "No" clears the box. Any other row, even "no" or a missing key,
    // ticks it, and a save without touching the box then writes "YES".
    QTest::newRow("No") << "No" << 0 << "No";
    QTest::newRow("no") << "no" << 1 << "YES";
    QTest::newRow("missing") << "-" << 1 << "YES";
    QTest::newRow("empty") << "" << 1 << "YES";
}

void TestCareer::assignQual()
{
    QFETCH(QString, stored);
    QFETCH(int, box);
    QFETCH(QString, saved);
    Game game(basicCfg());
    Career career(game, "Alpha", "1", 1, 1);
    QStringList lines = record("PATROL 000", 0);
    lines.removeAll("AssignQual=YES");
    // Put right behind the section header. For "-" nothing is added, which leaves the record
    // without the key.
    if (stored != "-")
        lines.insert(1, "AssignQual=" + stored);
    // Replaces the whole file, so the [init] section with its count must be written again or no
    // record would be listed.
    career.write("patrols.cfg", QStringList{"[init]", "Patrols=1", ""} + lines);
    Ui::CareerPage *ui = game.open()->page<CareerPage>()->ui();
    QVERIFY(pickRecord(game, modeAfter, "Alpha", 0));
    QCOMPARE(ui->Check2->value(), box);
    QVERIFY(game.click(ui->Command4));
    QCOMPARE(career.value("patrols.cfg", "PATROL 000", "AssignQual"), saved);
}

void TestCareer::valueTheFileCannotHoldWritesNothing()
{
    Game game(basicCfg());
    Career career(game, "Alpha", "1", 1, 1);
    // The hidden count holds bytes that are no character: they read as U+FFFD,
    // which the code page cannot store back.
    QByteArray patrols = career.bytes("patrols.cfg");
    // Record 0 has a wounded count of 0 + 1, hence the 1 looked for here.
    patrols.replace("NbMedalsWounded=1", "NbMedalsWounded=\xff");
    Fixtures::writeFile(career.path("patrols.cfg"), patrols);
    const QByteArray careers = career.bytes("careers.cfg");
    Ui::CareerPage *ui = game.open()->page<CareerPage>()->ui();
    QVERIFY(pickRecord(game, modeAfter, "Alpha", 0));
    // A valid change in another file, so that a save stopped halfway would show in careers.cfg.
    QVERIFY(game.type(ui->Text5, "77"));
    QVERIFY(game.click(ui->Command4));
    const QStringList prompts = game.prompts();
    QCOMPARE(prompts.size(), 1);
    QVERIFY2(prompts[0].startsWith("“负伤勋章”无法保存") && prompts[0].endsWith("所有数据未保存！"),
             qPrintable(prompts[0]));
    QCOMPARE(career.bytes("careers.cfg"), careers); // the renown, written first, is not stored either
    QCOMPARE(career.bytes("patrols.cfg"), patrols);
}

void TestCareer::typedModeMatchesNeither()
{
    Game game(basicCfg());
    const Career career(game, "Alpha", "2", 2, 2);
    Ui::CareerPage *ui = game.open()->page<CareerPage>()->ui();
    QVERIFY(game.choose(ui->Combo21, modeAfter));
    QVERIFY(game.choose(ui->Combo15, "Alpha"));
    QCOMPARE(ui->List2->count(), 2);
    // Typed into the combo's editor instead of picked from its list. The two lines seen before
    // show that the career itself is fine, so the empty list below is due to the mode.
    QVERIFY(game.type(ui->Combo21->lineEdit(), "abc"));
    QVERIFY(game.choose(ui->Combo15, "Alpha"));
    QCOMPARE(ui->List2->count(), 0);
    QCOMPARE(game.prompts(), QStringList());
}

void TestCareer::crewApplyAndRestore()
{
    Game game(basicCfg());
    Career career(game, "Alpha", "1", 1, 1);
    const QByteArray original = crew(3);
    Fixtures::writeFile(career.path("Crew_Career_0.cfg"), original);
    Ui::CareerPage *ui = game.open()->page<CareerPage>()->ui();
    QVERIFY(pickRecord(game, modeAfter, "Alpha", 0));

    // Restore before any apply: nothing to put back, and the player is told so.
    QVERIFY(game.click(ui->Command10));
    // The box is read before prompts() is called, because that call empties the list.
    QCOMPARE(game.boxes.shown.size(), 1);
    QCOMPARE(game.boxes.shown[0].title, QString("错误"));
    QVERIFY(game.prompts()[0].startsWith("没有可用的船员备份"));
    QCOMPARE(ui->Label11->text(), QString());
    QCOMPARE(career.bytes("Crew_Career_0.cfg"), original);

    QVERIFY(game.click(ui->Command9));
    QCOMPARE(game.prompts(), QStringList{"船员无敌只代表累计轻微伤害不会死亡"});
    // The backup holds the crew file byte for byte as it was before the hit points changed.
    QCOMPARE(career.bytes("Crew_Career_0.caa"), original);
    QCOMPARE(career.value("Crew_Career_0.cfg", "CREW_MEMBER_2", "HitPoints"), QString("999999"));
    const QByteArray applied = career.bytes("Crew_Career_0.cfg");

    // A second apply keeps the first backup.
    QVERIFY(game.click(ui->Command9));
    // If the second apply wrote the backup again, it would store the raised hit points and the
    // original values would be gone.
    QCOMPARE(career.bytes("Crew_Career_0.caa"), original);
    QCOMPARE(career.bytes("Crew_Career_0.cfg"), applied);
    // Throws away the boxes of the second apply, so that shown[0] below is the restore question.
    game.prompts();

    // Asked first, with the backup's date: the game's changes since go too.
    game.boxes.setNextAnswer(MessageBoxes::Answer::Cancel);
    QVERIFY(game.click(ui->Command10));
    QCOMPARE(game.boxes.shown[0].buttons, MessageBoxes::Buttons::OkCancel);
    // The date is the backup file's modification time, shown to the minute, so it has to be
    // formatted the same way here.
    const QString date = QFileInfo(career.path("Crew_Career_0.caa")).lastModified().toString("yyyy年M月d日 HH:mm");
    QVERIFY2(game.boxes.shown[0].prompt.contains(date), qPrintable(game.boxes.shown[0].prompt));
    // Both counts, walked as the crew loop walks them.
    QVERIFY2(game.boxes.shown[0].prompt.contains("备份里有 3 名船员，现在的船员文件里有 3 名"),
             qPrintable(game.boxes.shown[0].prompt));
    QCOMPARE(game.prompts().last(), QString("以放弃"));
    QCOMPARE(career.bytes("Crew_Career_0.cfg"), applied);

    // No answer is set, so the question is accepted. The backup stays after the restore and can be
    // used again, as the last step does.
    QVERIFY(game.click(ui->Command10));
    QCOMPARE(game.prompts().last(), QString("已经恢复原始数据"));
    QCOMPARE(career.bytes("Crew_Career_0.cfg"), original);
    QCOMPARE(career.bytes("Crew_Career_0.caa"), original);
    QCOMPARE(ui->Label11->text(), QString("Crew_Career_0.caa"));

    // With the backup and no crew file, the crew file comes back from it.
    QVERIFY(QFile::remove(career.path("Crew_Career_0.cfg")));
    QVERIFY(game.click(ui->Command10));
    QCOMPARE(career.bytes("Crew_Career_0.cfg"), original);
}

void TestCareer::crewApplyScan()
{
    Game game(basicCfg());
    Career career(game, "Alpha", "1", 1, 1);
    // Members 0..11 named, 12 with a type only, 13 named, then a gap, then 15.
    const QByteArray before =
        crew(12, {"[CREW_MEMBER_12]", "Type=2", "HitPoints=5", "", "[CREW_MEMBER_13]", "name=Late", "HitPoints=6", "",
                  "[CREW_MEMBER_15]", "name=Lost", "HitPoints=7", ""});
    Fixtures::writeFile(career.path("Crew_Career_0.cfg"), before);
    Ui::CareerPage *ui = game.open()->page<CareerPage>()->ui();
    QVERIFY(pickRecord(game, modeAfter, "Alpha", 0));
    // Forgets the writes recorded so far, so that the count below belongs to the apply alone.
    game.takeWrites();
    QVERIFY(game.click(ui->Command9));
    for (int i : {0, 5, 11, 13})
        QCOMPARE(career.value("Crew_Career_0.cfg", QStringLiteral("CREW_MEMBER_%1").arg(i), "HitPoints"),
                 QString("999999"));
    // Member 12 has no name, so it is passed over, yet the walk goes on to 13. The missing member
    // 14 ends it, so 15 is not reached.
    QCOMPARE(career.value("Crew_Career_0.cfg", "CREW_MEMBER_12", "HitPoints"), QString("5"));
    QCOMPARE(career.value("Crew_Career_0.cfg", "CREW_MEMBER_15", "HitPoints"), QString("7"));
    // Members 0 to 11 make twelve and member 13 the thirteenth: one write for each value changed.
    QCOMPARE(game.takeWrites().size(), 13);
    // Every other byte stays: only the HitPoints values changed.
    QByteArray expected = before;
    // The \r ties the second match to a whole value of 6, that of member 13. The 5 of member 12
    // and the 7 of member 15 stay.
    expected.replace("HitPoints=40", "HitPoints=999999").replace("HitPoints=6\r", "HitPoints=999999\r");
    QCOMPARE(career.bytes("Crew_Career_0.cfg"), expected);
}

void TestCareer::crewBeforePatrolNamesRecordTwoAsTwenty()
{
    Game game(basicCfg());
    Career career(game, "Alpha", "3", 3, 3);
    // Both possible names exist, so using the wrong one would change a file and not just report it
    // missing. Record 2 before a patrol belongs to Crew_Career_20.cfg, and its backup follows that
    // name.
    Fixtures::writeFile(career.path("Crew_Career_20.cfg"), crew(1));
    Fixtures::writeFile(career.path("Crew_Career_2.cfg"), crew(1));
    const QByteArray two = career.bytes("Crew_Career_2.cfg");
    Ui::CareerPage *ui = game.open()->page<CareerPage>()->ui();
    QVERIFY(pickRecord(game, modeBefore, "Alpha", 2));
    QVERIFY(game.click(ui->Command9));
    QCOMPARE(career.value("Crew_Career_20.cfg", "CREW_MEMBER_0", "HitPoints"), QString("999999"));
    QVERIFY(QFileInfo::exists(career.path("Crew_Career_20.caa")));
    QCOMPARE(career.bytes("Crew_Career_2.cfg"), two);
    QVERIFY(!QFileInfo::exists(career.path("Crew_Career_2.caa")));
}

void TestCareer::crewFailures()
{
    Game game(basicCfg());
    Career career(game, "Alpha", "2", 2, 2);
    Ui::CareerPage *ui = game.open()->page<CareerPage>()->ui();
    QVERIFY(game.choose(ui->Combo21, modeAfter));
    QVERIFY(game.choose(ui->Combo15, "Alpha"));

    // No crew file: told, and nothing is created.
    QVERIFY(game.chooseLine(ui->List2, 0));
    QVERIFY(game.click(ui->Command9));
    QStringList prompts = game.prompts();
    QCOMPARE(prompts.size(), 1);
    QVERIFY2(prompts[0].contains("Crew_Career_0.cfg"), qPrintable(prompts[0]));
    QCOMPARE(game.boxes.shown.isEmpty(), true);
    QVERIFY(!QFileInfo::exists(career.path("Crew_Career_0.cfg")));
    // The failed apply must not leave a backup either, since a later restore would offer it.
    QVERIFY(!QFileInfo::exists(career.path("Crew_Career_0.caa")));

    // A backup that cannot be written (a folder stands in its place): the crew
    // file is not changed and no note follows.
    const QByteArray original = crew(2);
    Fixtures::writeFile(career.path("Crew_Career_1.cfg"), original);
    QVERIFY(QDir().mkpath(career.path("Crew_Career_1.caa")));
    QVERIFY(game.chooseLine(ui->List2, 1));
    QVERIFY(game.click(ui->Command9));
    prompts = game.prompts();
    QCOMPARE(prompts.size(), 1);
    QVERIFY2(prompts[0].contains("Crew_Career_1.caa"), qPrintable(prompts[0]));
    QCOMPARE(career.bytes("Crew_Career_1.cfg"), original);

#ifndef _WIN32
    // Root may write despite the permission bits, so the failure could not be brought about. QSKIP
    // leaves the function, which is why this part comes last.
    if (geteuid() == 0)
        QSKIP("root writes into a read-only folder");
    // A crew file in a folder that cannot be written: told, file unchanged.
    QVERIFY(QDir(career.path("Crew_Career_1.caa")).removeRecursively());
    // With a usable backup already in place the apply gets past that step, and the failure comes
    // from writing the crew file.
    Fixtures::writeFile(career.path("Crew_Career_1.caa"), original);
    // Takes write permission from the folder and not from the crew file: no new file can be
    // created in it.
    QFile::setPermissions(career.dir, QFile::ReadOwner | QFile::ExeOwner);
    QVERIFY(game.click(ui->Command9));
    // Given back before the outcome is checked, because a failing check returns at once and would
    // leave a folder that can't be cleaned up.
    QFile::setPermissions(career.dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    prompts = game.prompts();
    QCOMPARE(prompts.size(), 1);
    QVERIFY2(prompts[0].contains("Crew_Career_1.cfg"), qPrintable(prompts[0]));
    QCOMPARE(career.bytes("Crew_Career_1.cfg"), original);
#endif
}

void TestCareer::unusableCrewBackupChangesNothing_data()
{
    QTest::addColumn<QString>("backup");
    QTest::addColumn<QString>("why");
    QTest::newRow("none") << "none" << "还没有备份";
    QTest::newRow("empty") << "empty" << "空的";
    QTest::newRow("cut short") << "cut" << "没有船员数据";
    QTest::newRow("other data") << "other" << "没有船员数据";
    QTest::newRow("a folder") << "folder" << "不是普通文件";
    // Cut short after whole members, or within the last line: the crew would
    // lose members, or the last one's values.
    QTest::newRow("fewer members") << "fewer" << "备份里只有 2 名船员，比现在的船员文件（3 名）少";
    QTest::newRow("cut after the first member") << "first member" << "最后一行不完整";
    QTest::newRow("the last line cut") << "last line" << "最后一行不完整";
}

void TestCareer::unusableCrewBackupChangesNothing()
{
    QFETCH(QString, backup);
    QFETCH(QString, why);
    Game game(basicCfg());
    Career career(game, "Alpha", "1", 1, 1);
    const QByteArray original = crew(3);
    Fixtures::writeFile(career.path("Crew_Career_0.cfg"), original);
    const QString caa = career.path("Crew_Career_0.caa");
    // "none" matches no branch, so no backup exists in that row.
    if (backup == "empty")
        Fixtures::writeFile(caa, "");
    else if (backup == "cut")
        Fixtures::writeFile(caa, original.left(9));
    else if (backup == "other")
        Fixtures::writeFile(caa, Fixtures::cfg({"[PATROL 000]", "startyear=1939"}));
    else if (backup == "folder")
        QVERIFY(QDir().mkpath(caa));
    else if (backup == "fewer")
        Fixtures::writeFile(caa, crew(2));
    else if (backup == "first member")
        Fixtures::writeFile(caa, original.left(original.indexOf("[CREW_MEMBER_1]") + 3));
    else if (backup == "last line")
        Fixtures::writeFile(caa, original.chopped(6));
    Ui::CareerPage *ui = game.open()->page<CareerPage>()->ui();
    QVERIFY(pickRecord(game, modeAfter, "Alpha", 0));
    QVERIFY(game.click(ui->Command10));
    // A single error box and no question before it: an unusable backup is refused before the
    // player is asked to confirm.
    QCOMPARE(game.boxes.shown.size(), 1);
    QCOMPARE(game.boxes.shown[0].title, QString("错误"));
    QVERIFY2(game.boxes.shown[0].prompt.contains(why), qPrintable(game.boxes.shown[0].prompt));
    QVERIFY(game.boxes.shown[0].prompt.contains("Crew_Career_0.caa"));
    QCOMPARE(career.bytes("Crew_Career_0.cfg"), original);
}

void TestCareer::careerFilesFoundWithoutRegardToCase()
{
    Game game(basicCfg());
    Career career(game, "中文生涯", "1", 1, 1);
    QVERIFY(Fixtures::rename(career.path("patrols.cfg"), career.path("PATROLS.CFG")));
    const QByteArray original = crew(1);
    // Lower case here, while the program asks for Crew_Career_0.cfg.
    Fixtures::writeFile(career.path("crew_career_0.cfg"), original);
    Ui::CareerPage *ui = game.open()->page<CareerPage>()->ui();
    QVERIFY(game.choose(ui->Combo21, modeAfter));
    QVERIFY(game.choose(ui->Combo15, "中文生涯"));
    QCOMPARE(ui->List2->count(), 1);
    QVERIFY(game.chooseLine(ui->List2, 0));
    QVERIFY(game.type(ui->Text6, "9"));
    QVERIFY(game.click(ui->Command4));
    QCOMPARE(career.value("PATROLS.CFG", "PATROL 000", "PromotionsNb"), QString("9"));
    QVERIFY(game.click(ui->Command9));
    QCOMPARE(career.value("crew_career_0.cfg", "CREW_MEMBER_0", "HitPoints"), QString("999999"));
    QStringList files = QDir(career.dir).entryList(QDir::Files);
    files.sort();
    // No second file in the other spelling has appeared, so both saves went into the files found.
    // The new backup takes the program's own spelling. sort() compares by character code, which
    // puts capitals before small letters.
    QCOMPARE(files, (QStringList{"Crew_Career_0.caa", "PATROLS.CFG", "Patrols_0.cfg", "careers.cfg", "crew_career_0.cfg"}));
}

// Without a careers folder the list is greyed and says where it looked; the
// player points at the folder (or the documents folder around it) and it is
// remembered for this game folder: the next window lists its careers.
void TestCareer::careersFolderChosenInTheWindow()
{
    // No Career is built here, so the careers folder of this game does not exist.
    Game game(basicCfg());
    QTemporaryDir elsewhere;
    const QString documents = elsewhere.filePath("文档");
    const QString careers = documents + "/Saltmere/data/cfg/Careers";
    // An empty subfolder is enough to count as a career and to be listed.
    QVERIFY(QDir().mkpath(careers + "/Alpha"));
    QVERIFY(QDir().mkpath(elsewhere.filePath("empty")));
    Form1 *w = game.open();
    CareerPage *page = w->page<CareerPage>();
    QCOMPARE(page->ui()->Combo15->count(), 0);
    const QString tip = page->ui()->Combo15->toolTip();
    QVERIFY2(tip.startsWith("存档文件夹不存在：" + QDir::toNativeSeparators(game.careersDir())), qPrintable(tip));
    QVERIFY2(tip.contains("选择存档文件夹…") && tip.contains("--careers-dir"), qPrintable(tip));
    QCOMPARE(page->ui()->chooseCareersFolder->text(), QString("选择存档文件夹…"));

    QString answer;
    // Holds answer by reference, so setting the variable changes what the next click gets.
    page->chooseFolder = [&answer](const QString &) { return answer; };
    QSignalSpy chosen(page, &CareerPage::careersFolderChosen);
    // Cancelled, or a folder without careers: nothing is remembered.
    for (const QString &folder : {QString(), elsewhere.filePath("empty")}) {
        answer = folder;
        QVERIFY(game.click(page->ui()->chooseCareersFolder));
        QCOMPARE(chosen.count(), 0);
        QCOMPARE(Settings::rememberedCareersFolder(game.dir()), QString());
    }
    QCOMPARE(game.boxes.shown.size(), 1);
    QVERIFY2(game.boxes.shown[0].prompt.startsWith("这个文件夹里没有生涯存档"), qPrintable(game.boxes.shown[0].prompt));
    QVERIFY(game.boxes.shown[0].prompt.contains(QDir::toNativeSeparators(elsewhere.filePath("empty"))));

    // The documents folder stands for the careers folder inside it.
    answer = QDir::toNativeSeparators(documents);
    QVERIFY(game.click(page->ui()->chooseCareersFolder));
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen[0][0].toString(), QDir::cleanPath(careers));
    QCOMPARE(Settings::rememberedCareersFolder(game.dir()), QDir::cleanPath(careers));

    // The next window on this game folder, without --careers-dir, uses it;
    // --careers-dir still comes first.
    Settings settings = game.settings();
    // The test's settings name a careers folder, which would win over the remembered one, so it is
    // cleared for the second window.
    settings.careersDir.clear();
    Form1 again(settings, *CodePage::byName(QStringLiteral("GBK")), game.boxes);
    again.Form_Load();
    QCOMPARE(again.careersFolder(), QDir::cleanPath(careers));
    QCOMPARE(Game::entries(again.page<CareerPage>()->ui()->Combo15), QStringList{"Alpha"});
    QCOMPARE(again.page<CareerPage>()->ui()->Combo15->toolTip(), "存档文件夹：" + QDir::toNativeSeparators(careers));
    // The remembered folder is still set at this point, and the one passed in is used
    // nevertheless.
    QCOMPARE(Documents::careersFolder(game.dir(), game.careersDir()), QDir::cleanPath(game.careersDir()));
    // An empty text forgets the folder, so the setting does not outlast the test.
    Settings::rememberCareersFolder(game.dir(), QString());
    QCOMPARE(Settings::rememberedCareersFolder(game.dir()), QString());
}

// The slot defined below this point still belongs to the run, since the class above declares it.
// The .moc include is needed because a Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestCareer)
#include "test_career.moc"

// The game writes its careers over the editor's changes when it saves: told
// at start, asked before each career change while it runs, and a no leaves
// every file as it was.
void TestCareer::aRunningGameIsToldAndAskedFirst()
{
    Game game(basicCfg());
    Career career(game, "Alpha", "1", 1, 1);
    const QByteArray original = crew(3);
    Fixtures::writeFile(career.path("Crew_Career_0.cfg"), original);
    QProcess running;
    QVERIFY(FakeGame::start(running, game.dir() + "/bin", "Saltmere.exe"));
    Form1 *w = game.start();
    QVERIFY(w);
    // Told once the window is up, from its event loop.
    QStringList told;
    // The condition is tried again and again while events are handled, and each prompts() call
    // empties the list. Adding up the results keeps a box that arrived in an earlier round.
    QTRY_VERIFY((told += game.prompts()).size() >= 1);
    QCOMPARE(told.size(), 1);
    QVERIFY2(told[0].startsWith("游戏正在运行") && told[0].contains("重新启动后才生效"), qPrintable(told[0]));
    Ui::CareerPage *ui = w->page<CareerPage>()->ui();
    QVERIFY(pickRecord(game, modeAfter, "Alpha", 0));
    // Choosing a record only reads, so it brings no question.
    QCOMPARE(game.prompts(), QStringList());

    const QString question = QStringLiteral("游戏正在运行：游戏保存时会覆盖对存档的修改。仍然修改吗？");
    game.boxes.setNextAnswer(MessageBoxes::Answer::Cancel);
    QVERIFY(game.click(ui->Command9));
    QCOMPARE(game.prompts(), QStringList{question});
    QCOMPARE(career.bytes("Crew_Career_0.cfg"), original);
    // The question comes before the backup step, so a no leaves no .caa file behind.
    QVERIFY(!QFileInfo::exists(career.path("Crew_Career_0.caa")));

    // The whole folder is compared, so a changed file and a newly created one would both be
    // noticed.
    const auto before = Fixtures::snapshot(career.dir);
    QVERIFY(game.type(ui->Text6, "42"));
    game.boxes.setNextAnswer(MessageBoxes::Answer::Cancel);
    QVERIFY(game.click(ui->Command4));
    QCOMPARE(game.prompts(), QStringList{question});
    QVERIFY(Fixtures::snapshot(career.dir) == before);

    // No answer is set this time, so the question is accepted and the apply goes on to its usual
    // note.
    QVERIFY(game.click(ui->Command9));
    QCOMPARE(game.prompts(), (QStringList{question, "船员无敌只代表累计轻微伤害不会死亡"}));
    QCOMPARE(career.bytes("Crew_Career_0.caa"), original);

    // Once the game has ended nothing is asked.
    FakeGame::stop(running);
    // Taken after the crew apply, so the difference checked at the end comes from the record save
    // alone.
    const auto invincible = Fixtures::snapshot(career.dir);
    QVERIFY(game.type(ui->Text6, "42"));
    QVERIFY(game.click(ui->Command4));
    QCOMPARE(game.prompts(), QStringList{"存档修改成功！"});
    QVERIFY(Fixtures::snapshot(career.dir) != invincible);
}
