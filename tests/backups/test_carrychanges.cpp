// The window's flows for change files: exported through the dialog of what
// it carries, applied with each conflict ticked or not.
#include "actions/told.h"
#include "backups/backuppage.h"
#include "backups/carrychanges.h"
#include "backups/changesdialog.h"
#include "profile/profiledocument.h"
#include "support/gamefixture.h"
#include "support/player.h"
#include "ui/workspace.h"
#include "ui_backuppage.h"
#include "ui_changesdialog.h"
#include "ui_weaponspage.h"

#include <QPushButton>
#include <QtTest>

namespace {
const CodePage gbk = *CodePage::byName("GBK");
const QByteArray header = "# saltmere-changes 1\n# program 1.0\n# game demo\n# time 2026-12-18T09:00:00\n";
} // namespace

class TestCarryChanges : public QObject, public GameFixture {
    Q_OBJECT
public:
    // A change file names the game it came from by its folder's name.
    TestCarryChanges() : GameFixture(QStringLiteral("game"), QStringLiteral("careers")) {}

private:
    // Parses the file from disk at each call, so it sees what was written and not what an open
    // session holds. A missing key gives an empty optional, which does not compare equal to an
    // empty text.
    std::optional<QString> value(const QString &section, const QString &key) const
    {
        return ProfileDocument::parse(Fixtures::readFile(cfg()), gbk).value(section, key);
    }
    // Where the dialogs are kept, when asked for (scripts/dialog-screenshots.sh).
    static void shoot(QDialog &dialog, const QString &name)
    {
        const QString folder = qEnvironmentVariable("SALTMERE_SCREENSHOTS");
        // With the variable unset or empty no picture is taken, and the tests run the same either
        // way.
        if (folder.isEmpty())
            return;
        dialog.resize(dialog.sizeHint().expandedTo(QSize(720, 360)));
        QDir().mkpath(folder);
        // A failed QVERIFY returns from this helper alone: the test is marked as failed, but its
        // caller runs on.
        QVERIFY(dialog.grab().save(QDir(folder).filePath(name + ".png")));
    }

private slots:
    // Qt Test calls this before every test function and every data row, so each row starts from a
    // newly made game and no change carries over. makeGame() answers an empty text when it worked.
    void init()
    {
        QCOMPARE(makeGame(), QString());
    }

    // Each conflict as the player ticks it: ticked writes mine, clear keeps
    // what is there; cancelled, nothing at all is written.
    void applyWithChoices_data()
    {
        // Serves twice: it is what the confirm hook returns and what applyFile must return.
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("choose"); // "tick first", "all mine", "all now"
        QTest::addColumn<QString>("foreTube01");
        QTest::addColumn<QString>("foreTube02");
        // The file wants 8 and 9, the game holds 1 and 2. With the first row ticked, ForeTube01
        // becomes 8 while ForeTube02 stays 2, which also shows that a conflict starts out
        // unticked.
        QTest::newRow("the first ticked") << true << "tick first" << "8" << "2";
        QTest::newRow("all mine") << true << "all mine" << "8" << "9";
        QTest::newRow("all kept") << true << "all now" << "1" << "2";
        QTest::newRow("cancelled") << false << "all mine" << "1" << "2";
    }
    void applyWithChoices()
    {
        QFETCH(bool, accept);
        QFETCH(QString, choose);
        QFETCH(QString, foreTube01);
        QFETCH(QString, foreTube02);
        const QString file = m_dir.filePath("mine.txt");
        // The last two columns are the value the change started from and the value it sets. Both
        // tubes started from 5 but now hold 1 and 2, so they conflict; Version does not.
        QVERIFY(Fixtures::writeFile(file, header +
                                              "key\tgame\tdata/Cfg/basic.cfg\tSUBMARINE_AMMO0\tForeTube01\t5\t8\n"
                                              "key\tgame\tdata/Cfg/basic.cfg\tSUBMARINE_AMMO0\tForeTube02\t5\t9\n"
                                              "key\tgame\tdata/Cfg/basic.cfg\tGLOBAL\tVersion\t1.03\t2.0\n"));
        const QByteArray before = Fixtures::readFile(cfg());
        RecordingMessageBoxes boxes;
        QWidget window;
        GameEdit edit(ProfileSession(game(), gbk, folders()));
        Workspace ws(edit, boxes, &window);
        CarryChanges carry(ws, &window);
        carry.openFileName = [file] { return file; };
        int conflictRows = 0;
        // Stands in for the player at the dialog: it acts on the widgets and returns whether the
        // dialog was accepted. The locals it captures by reference outlive the applyFile call
        // below.
        carry.confirm = [&](ChangesDialog &dialog) {
            QTreeWidget *items = dialog.ui()->changeItems;
            // Conflicts are the rows with a check box. A row without one has no check state at
            // all, which data() gives as an invalid variant, different from Unchecked.
            for (int i = 0; i < items->topLevelItemCount(); ++i)
                conflictRows += items->topLevelItem(i)->data(0, Qt::CheckStateRole).isValid() ? 1 : 0;
            if (choose == "tick first")
                items->topLevelItem(0)->setCheckState(0, Qt::Checked);
            else
                QTest::mouseClick(choose == "all mine" ? dialog.ui()->takeAllMine : dialog.ui()->keepAllNow,
                                  Qt::LeftButton);
            // Taken after the choice, so the picture shows the ticks. Every row saves under the
            // same name, so the last one run remains.
            shoot(dialog, "apply-dialog");
            return accept;
        };
        {
            // The block ends the action before the file and the boxes are looked at.
            Workspace::Scope action(ws);
            QCOMPARE(carry.applyFile(careers()), accept);
        }
        // Two of the three changes are conflicts, and they are listed in the cancelled row too.
        QCOMPARE(conflictRows, 2);
        if (!accept) {
            QCOMPARE(Fixtures::readFile(cfg()), before);
            QCOMPARE(boxes.takePrompts(), QStringList());
            return;
        }
        QCOMPARE(value("SUBMARINE_AMMO0", "ForeTube01"), std::optional<QString>(foreTube01));
        QCOMPARE(value("SUBMARINE_AMMO0", "ForeTube02"), std::optional<QString>(foreTube02));
        // Version has no box to tick, so it is written in each accepted row, even when all
        // conflicts keep what is there.
        QCOMPARE(value("GLOBAL", "Version"), std::optional<QString>("2.0"));
        const QStringList prompts = boxes.takePrompts();
        QCOMPARE(prompts.size(), 1);
        QVERIFY2(prompts[0].startsWith("已应用修改文件 mine.txt"), qPrintable(prompts[0]));
    }

    // A bad change file: one box naming its line, no dialog, nothing written.
    void badFileToldWithItsLine()
    {
        const QString file = m_dir.filePath("bad.txt");
        // The first change is a good one, so the unchanged file below shows that one bad line
        // holds back the whole file.
        QVERIFY(Fixtures::writeFile(file, header + "key\tgame\tdata/Cfg/basic.cfg\tGLOBAL\tVersion\t1.03\t2.0\n"
                                                   "key\tgame\tC:/basic.cfg\tA\tB\t1\t2\n"));
        const QByteArray before = Fixtures::readFile(cfg());
        RecordingMessageBoxes boxes;
        QWidget window;
        GameEdit edit(ProfileSession(game(), gbk, folders()));
        Workspace ws(edit, boxes, &window);
        CarryChanges carry(ws, &window);
        carry.openFileName = [file] { return file; };
        bool shown = false;
        // Notes that it was called and would accept, so a dialog shown by mistake could not pass
        // for a cancelled one.
        carry.confirm = [&](ChangesDialog &) { return shown = true; };
        {
            Workspace::Scope action(ws);
            QVERIFY(!carry.applyFile(careers()));
        }
        QVERIFY(!shown);
        QCOMPARE(Fixtures::readFile(cfg()), before);
        const QStringList prompts = boxes.takePrompts();
        QCOMPARE(prompts.size(), 1);
        QVERIFY2(prompts[0].contains("第 6 行：文件路径“C:/basic.cfg”含有盘符"), qPrintable(prompts[0]));
    }

    // Export: the dialog lists what the file carries and what it cannot; the
    // file saved is the one a script reads.
    void exportThroughTheDialog()
    {
        // Despite its name this holds the file before the edits; doc.serialize() below gives the
        // bytes after them. The edits stay in memory and the game's file is not touched.
        QByteArray after = Fixtures::readFile(cfg());
        ProfileDocument doc = ProfileDocument::parse(after, gbk);
        QVERIFY(!doc.setValue("SUBMARINE_AMMO0", "ForeTube01", "8").failed());
        QVERIFY(!doc.setValue("GLOBAL", "Version", "2.0").failed());
        // The first step changes two keys of a cfg file, which become the two rows. The second
        // changes a file that is not carried, so it must turn up in the notes instead.
        const QList<ChangeFile::Step> steps{
            {"鱼雷", {{BackupArea::Game, "data/Cfg/basic.cfg", after, doc.serialize()}}},
            {"别的文件", {{BackupArea::Game, "data/other.dat", QByteArray("a"), QByteArray("b")}}},
        };
        RecordingMessageBoxes boxes;
        QWidget window;
        GameEdit edit(ProfileSession(game(), gbk, folders()));
        Workspace ws(edit, boxes, &window);
        CarryChanges carry(ws, &window);
        const QString saved = m_dir.filePath("out/我的修改.txt");
        QVERIFY(QDir().mkpath(m_dir.filePath("out")));
        QString suggested;
        carry.saveFileName = [&](const QString &name) {
            suggested = name;
            return saved;
        };
        // Starts at -1 so that a dialog never shown differs from one with an empty list.
        int rows = -1;
        QString notes;
        carry.confirm = [&](ChangesDialog &dialog) {
            rows = dialog.ui()->changeItems->topLevelItemCount();
            notes = dialog.ui()->notes->text();
            shoot(dialog, "export-dialog");
            return true;
        };
        {
            Workspace::Scope action(ws);
            QVERIFY(carry.exportSteps(steps, game()));
        }
        QCOMPARE(rows, 2);
        QVERIFY2(notes.contains("game:data/other.dat"), qPrintable(notes));
        QVERIFY(suggested.endsWith(".txt"));
        const ChangeFile::Read read = ChangeFile::readFile(saved, gbk);
        QVERIFY2(read.changes, qPrintable(refusalText(read.refusal)));
        QCOMPARE(read.changes->keys.size(), 2);
        // Both step titles are kept, although the second step brought no key into the file.
        QCOMPARE(read.changes->steps, (QStringList{"鱼雷", "别的文件"}));
        QCOMPARE(read.changes->game, QString("game"));
        QVERIFY2(boxes.takePrompts().value(0).startsWith("已导出 2 个键和 0 个文件到"), "the success box");
    }

    // The history tab's two buttons: a click's entry exported, the file put
    // back as it was, the change file applied as one new entry.
    void buttonsOnTheHistoryTab()
    {
        // Hides the fixture's game(). The cfg under test is this object's; m_dir just holds the
        // change file.
        Game game(Fixtures::cfg({"[FATIGUE_COEF]", "SpecificFactor60=-0.0000003"}));
        const QByteArray original = game.cfg();
        Form1 *w = game.open();
        QVERIFY(game.click(w->page<WeaponsPage>()->ui()->Check1));
        const QByteArray changed = game.cfg();
        QVERIFY(changed != original);
        BackupPage *page = w->page<BackupPage>();
        const QString file = m_dir.filePath("mine.txt");
        page->carry().saveFileName = [file](const QString &) { return file; };
        page->carry().openFileName = [file] { return file; };
        page->carry().confirm = [](ChangesDialog &) { return true; };
        QVERIFY(game.click(page->ui()->exportChanges));
        QVERIFY2(Fixtures::readFile(file).contains("\tFATIGUE_COEF\tSpecificFactor60\t-0.0000003\t"),
                 Fixtures::readFile(file).constData());

        // Written past the program, so the values the change file started from are in place again.
        // The confirm hook ticks nothing, so a conflict would keep the original and the comparison
        // with the changed bytes would fail.
        QVERIFY(Fixtures::writeFile(game.cfgPath(), original));
        const int entries = page->ui()->historyList->topLevelItemCount();
        // Drops the boxes of the export, so that the ones checked below come from the apply.
        game.boxes.shown.clear();
        QVERIFY(game.click(page->ui()->applyChanges));
        QCOMPARE(game.cfg(), changed);
        QCOMPARE(page->ui()->historyList->topLevelItemCount(), entries + 1);
        QVERIFY(!game.boxes.shown.isEmpty());
        QVERIFY2(game.boxes.shown.last().prompt.startsWith("已应用修改文件 mine.txt"),
                 qPrintable(game.boxes.shown.last().prompt));
    }
};

QTEST_MAIN(TestCarryChanges)
#include "test_carrychanges.moc"
