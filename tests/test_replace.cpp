/*
 * Checks that the editor's buttons replace game files with the right blocks of the pack files,
 * byte for byte, and that a failed or cancelled replacement changes nothing. Two tests call
 * CopyFileBlock directly; the others open the main window on a demo game folder, choose and click
 * as a player would, then compare files, messages and controls. Expected contents are cut from the
 * same packs on disk through PackLayout or fixed offsets. Messages pile up until a test takes
 * them, so tests drop earlier ones before the step they look at.
 */
#include "demo/demodata.h"
#include "host/recovery.h"
#include "replace/blockcopy.h"
#include "replace/packlayout.h"
#include "backups/backuppage.h"
#include "ui_backuppage.h"
#include "support/player.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {
// The fixed seed gives the same bytes on each run, so a failure can be repeated. With mixed bytes,
// a block cut at a wrong offset shows up in the comparison, which a uniform filling would hide.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator gen(7);
    for (char &c : bytes)
        c = char(gen.bounded(256));
    return bytes;
}

// A game folder with the demo's packs and files, the base configuration
// marking fatigue as switched off.
struct PackedGame : Game {
    // The base starts with an empty configuration, then the demo's folder is written over it. A
    // QVERIFY here would only leave the constructor and let the test go on with half a folder;
    // qFatal stops the program.
    PackedGame() : Game(QByteArray())
    {
        if (!DemoData::writeGameFolder(dir(), careersDir()).isEmpty())
            qFatal("demo folder");
    }
    QByteArray file(const QString &relative) const { return Fixtures::readFile(dir() + "/" + relative); }
    // Reads the pack as it is on disk now, by its exact name: a test that renames or rewrites a
    // pack has to ask accordingly.
    QByteArray block(const char *pack, const PackBlock &b) const { return file(pack).mid(b.offset, b.size()); }
};

const QString zon9d2 = "data/Submarine/NSS_Uboat9d2/NSS_Uboat9d2.zon";
const QString sim21 = "data/Submarine/NSS_Uboat21/NSS_Uboat21.sim";
const QString torpedoZon = "data/Library/torpedo.zon";
const QString torpedoSim = "data/Library/torpedo.sim";
} // namespace

// Each test builds its own folder and none relies on another. Qt Test calls the slot ending in
// _data first, and runs the test of the same name once per row.
class TestReplace : public QObject {
    Q_OBJECT
private slots:
    void copyFileBlock_data();
    void copyFileBlock();
    void copyFileBlockRefusesAShortPack();
    void armourOfOneBoatType();
    void speedRestoreOfXxi();
    void buttonsEnabledByTheirOwnFrame();
    void torpedoRaisedAndRestored();
    void failuresLeaveTheGameAsItWas_data();
    void failuresLeaveTheGameAsItWas();
    void targetFoundWithoutRegardToCase();
    void restoreDefaultCancelled();
    void restoreDefaultFollowsTheFatigueMarker_data();
    void restoreDefaultFollowsTheFatigueMarker();
    void restoreDefaultWithoutPack();
    void pagesShowWhatTheRestoredFileHolds();
    void backupTabPutsTheFileBack();
};

void TestReplace::copyFileBlock_data()
{
    // The position of the block's last byte, counted from 0, so a block holds one byte more: 9914
    // stands for 9915 bytes.
    QTest::addColumn<int>("lastByte");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("before"); // bytes in the target before; -1: no target
    QTest::newRow("one piece, 100000") << 100000 << 3 << -1;
    QTest::newRow("two pieces, 100001") << 100001 << 17 << -1;
    QTest::newRow("longer target shrinks") << 9914 << 0 << 50000;
    // The smallest block: byte 199999 alone, near the end of a pack of 200003 bytes.
    QTest::newRow("one byte") << 0 << 199999 << 10;
}

void TestReplace::copyFileBlock()
{
    QFETCH(int, lastByte);
    QFETCH(int, offset);
    QFETCH(int, before);
    QTemporaryDir dir;
    const QByteArray pack = randomBytes(200003);
    QVERIFY(Fixtures::writeFile(dir.filePath("pack.dat"), pack));
    // With -1 the target is missing and the copy has to create it.
    if (before >= 0)
        QVERIFY(Fixtures::writeFile(dir.filePath("target"), QByteArray(before, 'x')));
    QCOMPARE(CopyFileBlock(PackBlock{offset, lastByte, "target"}, dir.filePath("pack.dat"), dir.filePath("target")).failed(),
             false);
    // Compares the whole target, so bytes left over from a longer old file would fail here: the
    // third row must shrink from 50000 to 9915.
    QCOMPARE(Fixtures::readFile(dir.filePath("target")), pack.mid(offset, lastByte + 1));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"pack.dat", "target"})); // no temporary left
}

void TestReplace::copyFileBlockRefusesAShortPack()
{
    QTemporaryDir dir;
    QVERIFY(Fixtures::writeFile(dir.filePath("pack.dat"), randomBytes(1000)));
    QVERIFY(Fixtures::writeFile(dir.filePath("target"), "old"));
    // Bytes 1 .. 1000 need 1001 bytes.
    auto copied = CopyFileBlock(PackBlock{1, 999, "target"}, dir.filePath("pack.dat"), dir.filePath("target"));
    QVERIFY(copied.failed());
    QVERIFY(copied.error().file.endsWith("pack.dat"));
    // The reason has to name the size the pack would need, 1 + 999 + 1 = 1001.
    QVERIFY2(copied.error().reason.contains("1001"), qPrintable(copied.error().reason));
    copied = CopyFileBlock(PackBlock{0, 10, "target"}, dir.filePath("missing.dat"), dir.filePath("target"));
    QVERIFY(copied.failed() && copied.error().file.endsWith("missing.dat"));
    // Checked after both refusals: neither a short nor a missing pack may touch the target.
    QCOMPARE(Fixtures::readFile(dir.filePath("target")), QByteArray("old"));
    // One byte less fits: bytes 1 to 999 end exactly at the end of the 1000-byte pack.
    QVERIFY(CopyFileBlock(PackBlock{1, 998, "target"}, dir.filePath("pack.dat"), dir.filePath("target")).ok());
}

void TestReplace::armourOfOneBoatType()
{
    PackedGame game;
    // Taken before the window opens, so a write made by opening it or by choosing a boat would
    // show in the comparison too.
    QMap<QString, QByteArray> expected = Fixtures::snapshot(game.dir());
    Ui::Form1 *ui = game.open()->ui();
    QVERIFY(game.choose(ui->Combo20, "IXD2"));
    QVERIFY(game.click(ui->Command12));
    QCOMPARE(game.prompts(), QStringList{"装甲已经加强"});
    // prompts() hands over the messages and empties the list, which is why later calls see only
    // newer ones.
    QCOMPARE(game.boxes.shown.isEmpty(), true);
    // Entry 6 belongs to IXD2. The block ends at 57810 + 11382 = 69192, the least size UboatD.dat
    // may have; a row of the failure test cuts the pack to 69191.
    const PackBlock &block = PackLayout::armour[6];
    QCOMPARE(block.offset, 57810);
    // The only entry altered in the expected snapshot: the other files, packs included, must stay
    // as they were.
    expected[zon9d2] = game.block("UboatD.dat", block);
    QCOMPARE(expected[zon9d2].size(), 11382);
    QCOMPARE(Fixtures::snapshot(game.dir()), expected);

    QVERIFY(game.click(ui->Command11));
    QCOMPARE(game.prompts(), QStringList{"已经恢复默认装甲"});
    // Raising and restoring use the same offset and length, in two different packs.
    QCOMPARE(game.file(zon9d2), game.block("UboatD1.dat", block));
}

void TestReplace::speedRestoreOfXxi()
{
    PackedGame game;
    // At 30000 bytes against a block of 3722, a copy that wrote over the start without cutting the
    // rest would leave a tail of 'r'.
    QVERIFY(Fixtures::writeFile(game.dir() + "/" + sim21, QByteArray(30000, 'r'))); // longer than its block
    Ui::Form1 *ui = game.open()->ui();
    QVERIFY(game.choose(ui->Combo16, "XXI"));
    QVERIFY(game.click(ui->Command8));
    QCOMPARE(game.prompts(), QStringList{"恢复成功"});
    QCOMPARE(game.file(sim21), game.block("Uboat1.dat", PackLayout::speed[7]));
    QCOMPARE(game.file(sim21).size(), 3722);
    QVERIFY(game.click(ui->Command7));
    QCOMPARE(game.prompts(), QStringList{"修改成功"});
    QCOMPARE(game.file(sim21), game.block("Uboat.dat", PackLayout::speed[7]));
}

void TestReplace::buttonsEnabledByTheirOwnFrame()
{
    PackedGame game;
    Ui::Form1 *ui = game.open()->ui();
    const QList<QPushButton *> armour{ui->Command11, ui->Command12}, speed{ui->Command7, ui->Command8};
    for (QPushButton *b : armour + speed)
        QVERIFY(!b->isEnabled());
    // The torpedo buttons work without a boat type, so they are enabled from the start.
    QVERIFY(ui->Command5->isEnabled() && ui->Command6->isEnabled());
    // Combo20 serves the armour buttons and Combo16 the speed buttons. A choice in one must
    // neither enable the buttons of the other nor, as the last loop checks, disable them again.
    QVERIFY(game.choose(ui->Combo20, "IIA"));
    for (QPushButton *b : armour)
        QVERIFY(b->isEnabled());
    for (QPushButton *b : speed)
        QVERIFY(!b->isEnabled());
    QVERIFY(game.choose(ui->Combo16, "VIIC"));
    QVERIFY(game.choose(ui->Combo20, "XXI"));
    for (QPushButton *b : armour + speed)
        QVERIFY(b->isEnabled());
}

void TestReplace::torpedoRaisedAndRestored()
{
    PackedGame game;
    // With both targets gone, the click has to create the files and not merely overwrite them.
    QVERIFY(QFile::remove(game.dir() + "/" + torpedoZon));
    QVERIFY(QFile::remove(game.dir() + "/" + torpedoSim));
    Ui::Form1 *ui = game.open()->ui();
    QVERIFY(game.click(ui->Command5));
    QCOMPARE(game.prompts(), QStringList{"鱼雷威力已加强，请小心使用鱼雷"});
    QCOMPARE(game.file(torpedoZon), game.file("bakset1.dat").mid(0, 1973));
    // The two blocks lie side by side: the first takes bytes 0 to 1972, the second starts at 1973
    // and ends before 6670. In bakset.dat the pair starts at 70497, so the second is at 70497 +
    // 1973 = 72470.
    QCOMPARE(game.file(torpedoSim), game.file("bakset1.dat").mid(1973, 4697));
    QVERIFY(game.click(ui->Command6));
    QCOMPARE(game.prompts(), QStringList{"已经恢复鱼雷威力"});
    QCOMPARE(game.file(torpedoZon), game.file("bakset.dat").mid(70497, 1973));
    QCOMPARE(game.file(torpedoSim), game.file("bakset.dat").mid(72470, 4697));
}

void TestReplace::failuresLeaveTheGameAsItWas_data()
{
    QTest::addColumn<QString>("button");
    // A verb and its arguments, parted by single spaces. The test splits the text at the spaces,
    // so a path here must not contain one.
    QTest::addColumn<QString>("breakage");
    QTest::addColumn<QString>("named"); // what the error names
    QTest::newRow("armour, no pack") << "Command12" << "remove UboatD.dat" << "UboatD.dat";
    QTest::newRow("armour, pack one byte short") << "Command12" << "shorten UboatD.dat 69191" << "UboatD.dat";
    QTest::newRow("armour, no boat folder") << "Command12" << "remove folder data/Submarine/NSS_Uboat9d2"
                                            << "NSS_Uboat9d2";
    // 6669 bytes hold the first block whole and the second all but its last byte. The first target
    // must stay old as well, although its own block could be read.
    QTest::newRow("torpedo, second block short") << "Command5" << "shorten bakset1.dat 6669" << "bakset1.dat";
    QTest::newRow("torpedo restore, no library folder") << "Command6" << "remove folder data/Library" << "Library";
    // A folder stands where the second file belongs, so the trouble lies with the second target
    // while the first could be replaced.
    QTest::newRow("torpedo, second target cannot be written") << "Command5" << "folder data/Library/torpedo.sim"
                                                              << "torpedo.sim";
#ifdef _WIN32
    // Windows has no folder that its owner cannot write into; what stops a
    // replacement there is the game holding the file.
    QTest::newRow("armour, target held without sharing")
        << "Command12" << "hold data/Submarine/NSS_Uboat9d2/NSS_Uboat9d2.zon" << "NSS_Uboat9d2.zon";
#else
    QTest::newRow("armour, read-only folder") << "Command12" << "read-only data/Submarine/NSS_Uboat9d2"
                                              << "NSS_Uboat9d2.zon";
#endif
}

void TestReplace::failuresLeaveTheGameAsItWas()
{
    QFETCH(QString, button);
    QFETCH(QString, breakage);
    QFETCH(QString, named);
    PackedGame game;
    // The second word: a file or folder for most verbs, but the word "folder" itself in "remove
    // folder", whose path is the third.
    const QString what = breakage.section(' ', 1, 1);
    const QString path = game.dir() + "/" + what;
    // Has to come before the plain "remove", which would match these rows too.
    if (breakage.startsWith("remove folder")) {
        QVERIFY(QDir(game.dir() + "/" + breakage.section(' ', 2)).removeRecursively());
    } else if (breakage.startsWith("remove")) {
        QVERIFY(QFile::remove(path));
    } else if (breakage.startsWith("shorten")) {
        QVERIFY(Fixtures::writeFile(path, game.file(what).left(breakage.section(' ', 2).toInt())));
    } else if (breakage.startsWith("folder")) {
        QVERIFY(QFile::remove(game.dir() + "/" + breakage.section(' ', 1)));
        // A folder under the file's own name, which cannot be replaced as a file.
        QVERIFY(QDir().mkpath(game.dir() + "/" + breakage.section(' ', 1)));
    } else if (breakage.startsWith("read-only")) {
#ifndef _WIN32
        // File permissions do not bind root, so the replacement would succeed and the row would
        // prove nothing.
        if (geteuid() == 0)
            QSKIP("root writes into a read-only folder");
#endif
        // The owner may list and enter the folder but not create or rename anything in it.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner));
    }
    // Taken after the breakage, so only what the click does is compared. On Windows it also has to
    // come before the file is held, since it reads the files.
    const QMap<QString, QByteArray> before = Fixtures::snapshot(game.dir());
#ifdef _WIN32
    HANDLE held = INVALID_HANDLE_VALUE;
    if (breakage.startsWith("hold")) {
        // Share mode 0 makes other attempts to open the file fail until the handle is closed,
        // which happens before the last snapshot reads it.
        held = CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()), GENERIC_READ,
                           0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        QVERIFY(held != INVALID_HANDLE_VALUE);
    }
#endif
    Ui::Form1 *ui = game.open()->ui();
    // Needed for the armour rows, whose button stays disabled without a boat type.
    QVERIFY(game.choose(ui->Combo20, "IXD2"));
    QVERIFY(game.click(game.window()->findChild<QPushButton *>(button)));
#ifdef _WIN32
    if (held != INVALID_HANDLE_VALUE)
        CloseHandle(held);
#endif
    // Gives write access back so that the temporary folder can be removed. In rows where the path
    // does not exist the call fails, and its result is ignored.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Exactly one box: the error, with no message of success before or after it.
    QCOMPARE(game.boxes.shown.size(), 1);
    QCOMPARE(game.boxes.shown[0].title, QString("错误"));
    QVERIFY2(game.boxes.shown[0].prompt.contains(named), qPrintable(game.boxes.shown[0].prompt));
    QCOMPARE(Fixtures::snapshot(game.dir()), before);
}

void TestReplace::targetFoundWithoutRegardToCase()
{
    PackedGame game;
    const QString folder = game.dir() + "/data/Submarine/NSS_Uboat7c/";
    QVERIFY(Fixtures::rename(folder + "NSS_Uboat7c.sim", folder + "nss_uboat7c.sim"));
    QVERIFY(Fixtures::rename(game.dir() + "/UboatD.dat", game.dir() + "/UBOATD.DAT"));
    Ui::Form1 *ui = game.open()->ui();
    QVERIFY(game.choose(ui->Combo16, "VIIC"));
    QVERIFY(game.click(ui->Command7));
    QCOMPARE(Fixtures::readFile(folder + "nss_uboat7c.sim"), game.block("Uboat.dat", PackLayout::speed[3]));
    // Where case matters, a careless copy would have made a second file beside the renamed one.
    // Elsewhere this checks that the existing spelling is kept.
    QCOMPARE(QDir(folder).entryList({"*.sim"}), QStringList{"nss_uboat7c.sim"});
    QVERIFY(game.choose(ui->Combo20, "VIIC"));
    QVERIFY(game.click(ui->Command12));
    QCOMPARE(Fixtures::readFile(folder + "NSS_Uboat7c.zon"), game.block("UBOATD.DAT", PackLayout::armour[3]));
    // Not taken before, so both messages are here, in the order of the clicks.
    QCOMPARE(game.prompts(), (QStringList{"修改成功", "装甲已经加强"}));
}

void TestReplace::restoreDefaultCancelled()
{
    PackedGame game;
    QVERIFY(Fixtures::writeFile(game.cfgPath(), Fixtures::cfg({"[FATIGUE_COEF]", "SpecificFactor60=0.00"})));
    Ui::Form1 *ui = game.open()->ui();
    // The 0.00 in the file is read as fatigue switched off, so the box starts checked.
    QCOMPARE(ui->Check1->value(), 1);
    const QByteArray edited = game.cfg();
    game.prompts();
    // Answers only the next box, the question; the notice that follows is the second box.
    game.boxes.setNextAnswer(MessageBoxes::Answer::Cancel);
    QVERIFY(game.click(ui->Command1));
    QCOMPARE(game.boxes.shown.size(), 2);
    QCOMPARE(game.boxes.shown[0].prompt, QString("您确定要恢复默认的Basic.cfg文件么？"));
    QCOMPARE(game.boxes.shown[0].title, QString("注意"));
    QCOMPARE(game.boxes.shown[0].buttons, MessageBoxes::Buttons::OkCancel);
    QCOMPARE(game.boxes.shown[1].prompt, QString("以放弃"));
    QCOMPARE(game.boxes.shown[1].title, QString("修改器"));
    QCOMPARE(game.cfg(), edited);
    QCOMPARE(ui->Check1->value(), 1);
}

void TestReplace::restoreDefaultFollowsTheFatigueMarker_data()
{
    QTest::addColumn<QString>("edited");  // SpecificFactor60 before the restore
    // The restored file decides the box: -5 means off and gives 1, -0.0000003 means on and gives
    // 0. A message appears only if the box has to change. A value that is no number leaves it as
    // it was, so the last row keeps 1.
    QTest::addColumn<QString>("marker");  // SpecificFactor60 in the pack's block
    QTest::addColumn<QStringList>("after"); // prompts after the confirmation
    QTest::addColumn<int>("box");
    QTest::newRow("off, default in pack") << "-5" << "-0.0000003" << QStringList{"已经恢复默认的疲劳度"} << 0;
    QTest::newRow("on, default in pack") << "-0.0000003" << "-0.0000003" << QStringList{} << 0;
    QTest::newRow("on, off in pack") << "-0.0000003" << "-5" << QStringList{"恭喜你现在船员不会疲劳了"} << 1;
    QTest::newRow("off, no number in pack") << "-5" << "x" << QStringList{} << 1;
}

void TestReplace::restoreDefaultFollowsTheFatigueMarker()
{
    QFETCH(QString, edited);
    QFETCH(QString, marker);
    QFETCH(QStringList, after);
    QFETCH(int, box);
    PackedGame game;
    // The pack's first block: a base configuration of exactly its size.
    QByteArray block = Fixtures::cfg({"[FATIGUE_COEF]", "SpecificFactor60=" + marker, "BadWeather1=0.5"});
    // Filled up with semicolons to the exact block size, so that the rest of the pack, appended
    // below, keeps its offsets.
    block += QByteArray(DemoData::basicCfgSize - block.size(), ';');
    const QByteArray pack = game.file("bakset.dat");
    QVERIFY(Fixtures::writeFile(game.dir() + "/bakset.dat", block + pack.mid(block.size())));
    // The long run of semicolons marks the old file; the last check looks for it in the new one.
    QVERIFY(Fixtures::writeFile(game.cfgPath(), Fixtures::cfg({"[FATIGUE_COEF]", "SpecificFactor60=" + edited})
                                                    + QByteArray(80000, ';')));
    Ui::Form1 *ui = game.open()->ui();
    game.tick(3);
    // Drops the messages shown so far, so that the list below starts with the question.
    game.prompts();
    QVERIFY(game.click(ui->Command1));
    QCOMPARE(game.prompts(), QStringList{"您确定要恢复默认的Basic.cfg文件么？"} + after);
    QCOMPARE(ui->Check1->value(), box);
    const QByteArray now = game.cfg();
    // The size is held to that of the block only if no handler ran, since a handler's own writes
    // may change it.
    QCOMPARE(now.size(), after.isEmpty() ? DemoData::basicCfgSize : now.size());
    if (after.isEmpty()) {
        QCOMPARE(now, block); // nothing else wrote
    } else {
        // The fatigue handler wrote into the restored file, not the old one.
        QVERIFY(now.startsWith("[FATIGUE_COEF]\r\n"));
        // The block says 0.5, so a different value must come from the handler, written after the
        // restore.
        QVERIFY(now.contains(box ? "BadWeather1=0.00" : "BadWeather1=0.001"));
        QVERIFY(!now.contains(QByteArray(80000, ';')));
    }
}

void TestReplace::restoreDefaultWithoutPack()
{
    PackedGame game;
    QVERIFY(QFile::remove(game.dir() + "/bakset.dat"));
    const QByteArray before = game.cfg();
    Ui::Form1 *ui = game.open()->ui();
    QVERIFY(game.click(ui->Command1));
    const QStringList prompts = game.prompts();
    // The question comes first even without a pack; the error that names the missing file follows
    // it.
    QCOMPARE(prompts.size(), 2);
    QVERIFY2(prompts[1].contains("bakset.dat"), qPrintable(prompts[1]));
    QCOMPARE(game.cfg(), before);
}

// After the default base configuration comes back, the pages show what it
// holds for the choices on screen, and showing it writes nothing.
void TestReplace::pagesShowWhatTheRestoredFileHolds()
{
    PackedGame game;
    Ui::Form1 *ui = game.open()->ui();
    QVERIFY(game.choose(ui->Combo1, "VIIC"));
    QVERIFY(game.choose(ui->Combo2, ui->Combo2->itemText(0)));
    const QString reserve = ui->Combo14->text();
    // Another entry than the present one, whichever that is: the second if the first is shown,
    // else the first.
    const QString other = ui->Combo14->itemText(ui->Combo14->findText(reserve) == 0 ? 1 : 0);
    QVERIFY(game.choose(ui->Combo14, other));
    QVERIFY(game.choose(ui->Combo9, ui->Combo9->itemText(0)));
    const QString year = ui->Combo10->text();
    const QString otherYear = ui->Combo10->itemText(ui->Combo10->currentIndex() == 0 ? 1 : 0);
    QVERIFY(game.choose(ui->Combo10, otherYear));
    game.tick(3);
    game.prompts();
    // Forgets the writes made by the choices above, so that the loop at the end sees only those of
    // the restore.
    game.takeWrites();

    QVERIFY(game.click(ui->Command1));
    QCOMPARE(ui->Combo14->text(), reserve);
    QCOMPARE(ui->Combo10->text(), year);
    // The boat and the entry chosen must survive the restore; only the values shown for them are
    // read again.
    QCOMPARE(ui->Combo2->listIndex(), 0);
    for (const QString &write : game.takeWrites())
        QVERIFY2(write.startsWith("FATIGUE_COEF/"), qPrintable(write)); // the switch following the marker, only
}

// The backup tab, as a player uses it: the run before the restore puts the
// file back as it was, and the pages show it.
void TestReplace::backupTabPutsTheFileBack()
{
    PackedGame game;
    Form1 *w = game.open();
    Ui::Form1 *ui = w->ui();
    QVERIFY(game.choose(ui->Combo1, "VIIC"));
    QVERIFY(game.choose(ui->Combo2, ui->Combo2->itemText(0)));
    const QString reserve = ui->Combo14->text();
    const QString other = ui->Combo14->itemText(ui->Combo14->findText(reserve) == 0 ? 1 : 0);
    const QByteArray original = game.cfg();
    QVERIFY(game.choose(ui->Combo14, other));
    const QByteArray edited = game.cfg();
    QVERIFY(edited != original);

    Ui::BackupPage *page = w->backups()->ui();
    QVERIFY(game.reachable(page->runList));
    // One change in a combo box was saved at once and kept as one run.
    QCOMPARE(page->runList->topLevelItemCount(), 1);
    QCOMPARE(page->runList->topLevelItem(0)->text(1), QString("1"));
    // Item views take mouse events on their viewport, and visualItemRect gives its result in the
    // viewport's coordinates. The click selects the run, which fills the file list.
    QTest::mouseClick(page->runList->viewport(), Qt::LeftButton, {},
                      page->runList->visualItemRect(page->runList->topLevelItem(0)).center());
    QCOMPARE(page->fileList->topLevelItemCount(), 1);
    QVERIFY(page->fileList->topLevelItem(0)->text(0).endsWith("basic.cfg"));
    game.prompts();

    game.boxes.setNextAnswer(MessageBoxes::Answer::Cancel);
    QVERIFY(game.click(page->restoreRun));
    QCOMPARE(game.cfg(), edited);
    QVERIFY(game.click(page->restoreRun));
    const QStringList prompts = game.prompts();
    // The cancelled question, the confirmed one and the result. Index 1 is therefore the question
    // of the second click.
    QCOMPARE(prompts.size(), 3);
    QVERIFY2(prompts[1].contains("1 个文件"), qPrintable(prompts[1]));
    QCOMPARE(prompts[2], QString("已经恢复 1 个文件"));
    QCOMPARE(game.cfg(), original);
    QCOMPARE(ui->Combo14->text(), reserve);
    // The restore kept what it replaced: a second run, which takes it back.
    QCOMPARE(page->runList->topLevelItemCount(), 2);

    bool opened = false;
    // Takes the place of the real opener, so no file manager starts during the test. It compares
    // the address with the folder of a store built here for the same game, and returns true as if
    // the folder had opened.
    w->backups()->openUrl = [&](const QUrl &url) {
        opened = url.toLocalFile() == BackupStore(game.dir(), QString(), programFolders().backups()).folder();
        return true;
    };
    QVERIFY(game.click(page->openFolder));
    QVERIFY(opened);
}

// The full application object is needed here, because these tests create widgets.
QTEST_MAIN(TestReplace)
#include "test_replace.moc"
