/*
 * Checks that a button press replaces a game file with exactly one block cut from a .dat pack, and
 * that a failed replacement leaves the game files as they were. Tests that alter the game folder
 * do so before the window opens; then they pick a boat type where the button needs one, click, and
 * compare the bytes on disk with the expected block. Reading the prompts also empties their list,
 * so a later check sees only newer messages. The failure test is driven by rows that spell the
 * damage as a short text command.
 */
#include "demo/demodata.h"
#include "host/gameplace.h"
#include "replace/packlayout.h"
#include "support/gamefiles.h"
#include "support/player.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QMap>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {
// Relative to the game folder. The armour test also uses its path as a key into the snapshot map,
// so it must match the snapshot's spelling exactly; another spelling would add a second entry and
// fail the comparison.
const QString zon9d2 = "data/Submarine/NSS_Uboat9d2/NSS_Uboat9d2.zon";
const QString sim21 = "data/Submarine/NSS_Uboat21/NSS_Uboat21.sim";
const QString torpedoZon = "data/Library/torpedo.zon";
const QString torpedoSim = "data/Library/torpedo.sim";
} // namespace

class TestReplacing : public QObject {
    Q_OBJECT
private slots:
    void armourOfOneBoatType();
    void speedRestoreOfXxi();
    void buttonsEnabledByTheirOwnFrame();
    void torpedoRaisedAndRestored();
    void failuresLeaveTheGameAsItWas_data();
    void failuresLeaveTheGameAsItWas();
    void targetFoundWithoutRegardToCase();
};

void TestReplacing::armourOfOneBoatType()
{
    PackedGame game;
    // Taken before the window opens, so the later comparison also catches a file changed merely by
    // starting the program.
    QMap<QString, QByteArray> expected = Fixtures::snapshot(game.dir());
    Ui::WeaponsPage *ui = game.open()->page<WeaponsPage>()->ui();
    QVERIFY(game.choose(ui->Combo20, "IXD2"));
    QVERIFY(game.click(ui->Command12));
    QCOMPARE(game.prompts(), QStringList{"装甲已经加强"});
    QCOMPARE(game.boxes.shown.isEmpty(), true);
    // Pins the table row to known numbers: 57810 + 11382 = 69192, so the pack must hold at least
    // 69192 bytes for this block to be complete.
    const PackBlock &block = PackLayout::armour[6];
    QCOMPARE(block.offset, 57810);
    expected[zon9d2] = game.block("UboatD.dat", block);
    QCOMPARE(expected[zon9d2].size(), 11382);
    // Compares the whole folder, not just the target, so a write to another boat's file fails here
    // too.
    QCOMPARE(Fixtures::snapshot(game.dir()), expected);

    QVERIFY(game.click(ui->Command11));
    QCOMPARE(game.prompts(), QStringList{"已经恢复默认装甲"});
    QCOMPARE(game.file(zon9d2), game.block("UboatD1.dat", block));
}

void TestReplacing::speedRestoreOfXxi()
{
    PackedGame game;
    // The block is 3722 bytes, so a replacement that wrote over the start without cutting the file
    // would leave 26278 old bytes behind.
    QVERIFY(Fixtures::writeFile(game.dir() + "/" + sim21, QByteArray(30000, 'r'))); // longer than its block
    Ui::BoatPage *ui = game.open()->page<BoatPage>()->ui();
    QVERIFY(game.choose(ui->Combo16, "XXI"));
    QVERIFY(game.click(ui->Command8));
    QCOMPARE(game.prompts(), QStringList{"恢复成功"});
    QCOMPARE(game.file(sim21), game.block("Uboat1.dat", PackLayout::speed[7]));
    QCOMPARE(game.file(sim21).size(), 3722);
    QVERIFY(game.click(ui->Command7));
    QCOMPARE(game.prompts(), QStringList{"修改成功"});
    QCOMPARE(game.file(sim21), game.block("Uboat.dat", PackLayout::speed[7]));
}

void TestReplacing::buttonsEnabledByTheirOwnFrame()
{
    PackedGame game;
    Form1 *w = game.open();
    Ui::BoatPage *boat = w->page<BoatPage>()->ui();
    Ui::WeaponsPage *weapons = w->page<WeaponsPage>()->ui();
    const QList<QPushButton *> armour{weapons->Command11, weapons->Command12}, speed{boat->Command7, boat->Command8};
    for (QPushButton *b : armour + speed)
        QVERIFY(!b->isEnabled());
    // The torpedo buttons depend on no boat type, so they are usable before anything is chosen.
    QVERIFY(weapons->Command5->isEnabled() && weapons->Command6->isEnabled());
    QVERIFY(game.choose(weapons->Combo20, "IIA"));
    for (QPushButton *b : armour)
        QVERIFY(b->isEnabled());
    for (QPushButton *b : speed)
        QVERIFY(!b->isEnabled());
    // Once a type is chosen in both lists, changing one of them must not disable the buttons of
    // the other.
    QVERIFY(game.choose(boat->Combo16, "VIIC"));
    QVERIFY(game.choose(weapons->Combo20, "XXI"));
    for (QPushButton *b : armour + speed)
        QVERIFY(b->isEnabled());
}

void TestReplacing::torpedoRaisedAndRestored()
{
    PackedGame game;
    // With both targets gone, the click has to create them; replacing must not depend on an old
    // file being there.
    QVERIFY(QFile::remove(game.dir() + "/" + torpedoZon));
    QVERIFY(QFile::remove(game.dir() + "/" + torpedoSim));
    Ui::WeaponsPage *ui = game.open()->page<WeaponsPage>()->ui();
    QVERIFY(game.click(ui->Command5));
    QCOMPARE(game.prompts(), QStringList{"鱼雷威力已加强，请小心使用鱼雷"});
    // The two blocks lie back to back: the first covers bytes 0 to 1972, the second starts at 1973
    // and ends before 6670.
    QCOMPARE(game.file(torpedoZon), game.file("bakset1.dat").mid(0, 1973));
    QCOMPARE(game.file(torpedoSim), game.file("bakset1.dat").mid(1973, 4697));
    QVERIFY(game.click(ui->Command6));
    QCOMPARE(game.prompts(), QStringList{"已经恢复鱼雷威力"});
    // The same two lengths apply in the restoring pack, only further in: 70497 + 1973 = 72470,
    // where the second block begins.
    QCOMPARE(game.file(torpedoZon), game.file("bakset.dat").mid(70497, 1973));
    QCOMPARE(game.file(torpedoSim), game.file("bakset.dat").mid(72470, 4697));
}

void TestReplacing::failuresLeaveTheGameAsItWas_data()
{
    QTest::addColumn<QString>("button");
    // A verb followed by a path relative to the game folder; the test splits it at spaces, so the
    // path itself may not contain any.
    QTest::addColumn<QString>("breakage");
    QTest::addColumn<QString>("named"); // what the error names
    QTest::newRow("armour, no pack") << "Command12" << "remove UboatD.dat" << "UboatD.dat";
    // The armour block ends at 69192, so 69191 bytes cut off just its last byte. A partial block
    // must be refused, not written.
    QTest::newRow("armour, pack one byte short") << "Command12" << "shorten UboatD.dat 69191" << "UboatD.dat";
    QTest::newRow("armour, no boat folder") << "Command12" << "remove folder data/Submarine/NSS_Uboat9d2"
                                            << "NSS_Uboat9d2";
    // The first block is complete here and only the second lacks a byte (1973 + 4697 = 6670), so
    // both must be checked before the first target is touched.
    QTest::newRow("torpedo, second block short") << "Command5" << "shorten bakset1.dat 6669" << "bakset1.dat";
    QTest::newRow("torpedo restore, no library folder") << "Command6" << "remove folder data/Library" << "Library";
    // A folder takes the place of the second target. The first target could be written, yet it too
    // must hold its old bytes afterwards.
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

void TestReplacing::failuresLeaveTheGameAsItWas()
{
    QFETCH(QString, button);
    QFETCH(QString, breakage);
    QFETCH(QString, named);
    PackedGame game;
    // The second word is the path for most verbs. For "remove folder" it is just the word
    // "folder", which is why that branch takes the third word instead.
    const QString what = breakage.section(' ', 1, 1);
    const QString path = game.dir() + "/" + what;
    // Must be tested before the plain "remove", which is a prefix of it and would otherwise catch
    // these rows.
    if (breakage.startsWith("remove folder")) {
        QVERIFY(QDir(game.dir() + "/" + breakage.section(' ', 2)).removeRecursively());
    } else if (breakage.startsWith("remove")) {
        QVERIFY(QFile::remove(path));
    } else if (breakage.startsWith("shorten")) {
        QVERIFY(Fixtures::writeFile(path, game.file(what).left(breakage.section(' ', 2).toInt())));
    } else if (breakage.startsWith("folder")) {
        QVERIFY(QFile::remove(game.dir() + "/" + breakage.section(' ', 1)));
        QVERIFY(QDir().mkpath(game.dir() + "/" + breakage.section(' ', 1)));
    } else if (breakage.startsWith("read-only")) {
#ifndef _WIN32
        if (geteuid() == 0)
            QSKIP("root writes into a read-only folder");
#endif
        // The execute bit is kept so that the folder can still be entered and its files read; only
        // creating, renaming and deleting entries in it is barred.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner));
    }
    // Taken after the damage, since the damaged state is what must survive the click, and before
    // the file is held, since a file opened without sharing could not be read.
    const QMap<QString, QByteArray> before = Fixtures::snapshot(game.dir());
#ifdef _WIN32
    HANDLE held = INVALID_HANDLE_VALUE;
    if (breakage.startsWith("hold")) {
        // The share mode of 0 denies every other open of the file, for reading as well as writing,
        // until the handle is closed.
        held = CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()), GENERIC_READ,
                           0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        QVERIFY(held != INVALID_HANDLE_VALUE);
    }
#endif
    Ui::WeaponsPage *ui = game.open()->page<WeaponsPage>()->ui();
    QVERIFY(game.choose(ui->Combo20, "IXD2"));
    // The button column holds the widget's object name, so one test body serves both the armour
    // and the torpedo buttons.
    QVERIFY(game.click(game.window()->findChild<QPushButton *>(button)));
#ifdef _WIN32
    if (held != INVALID_HANDLE_VALUE)
        CloseHandle(held);
#endif
    // Gives write permission back after the read-only row, as entries cannot be removed from a
    // folder without it. The result is not checked, because in some rows the path does not exist.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(game.boxes.shown.size(), 1);
    QCOMPARE(game.boxes.shown[0].title, QString("错误"));
    QVERIFY2(game.boxes.shown[0].prompt.contains(named), qPrintable(game.boxes.shown[0].prompt));
    QCOMPARE(Fixtures::snapshot(game.dir()), before);
}

void TestReplacing::targetFoundWithoutRegardToCase()
{
    PackedGame game;
    const QString folder = game.dir() + "/data/Submarine/NSS_Uboat7c/";
    // Only the case of the names changes, one for a target and one for a pack, so both lookups are
    // covered.
    QVERIFY(Fixtures::rename(folder + "NSS_Uboat7c.sim", folder + "nss_uboat7c.sim"));
    QVERIFY(Fixtures::rename(game.dir() + "/UboatD.dat", game.dir() + "/UBOATD.DAT"));
    Form1 *w = game.open();
    Ui::BoatPage *boat = w->page<BoatPage>()->ui();
    Ui::WeaponsPage *weapons = w->page<WeaponsPage>()->ui();
    QVERIFY(game.choose(boat->Combo16, "VIIC"));
    QVERIFY(game.click(boat->Command7));
    QCOMPARE(Fixtures::readFile(folder + "nss_uboat7c.sim"), game.block("Uboat.dat", PackLayout::speed[3]));
    // Replacing must reuse the existing spelling. On a case-sensitive file system a second file
    // under the table's spelling would show up in this list.
    QCOMPARE(QDir(folder).entryList({"*.sim"}), QStringList{"nss_uboat7c.sim"});
    QVERIFY(game.choose(weapons->Combo20, "VIIC"));
    QVERIFY(game.click(weapons->Command12));
    QCOMPARE(Fixtures::readFile(folder + "NSS_Uboat7c.zon"), game.block("UBOATD.DAT", PackLayout::armour[3]));
    QCOMPARE(game.prompts(), (QStringList{"修改成功", "装甲已经加强"}));
}

QTEST_MAIN(TestReplacing)
#include "test_replacing.moc"
