#include "backups/backuppage.h"
#include "support/gamefiles.h"
#include "support/player.h"
#include "ui_backuppage.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QtTest>

namespace {
QByteArray basicCfg() { return Fixtures::cfg({"[FATIGUE_COEF]", "SpecificFactor60=-0.0000003"}); }
} // namespace

class TestBackupPage : public QObject {
    Q_OBJECT
private slots:
    void backupTabMarksCareerFilesItCannotPutBack();
    void changeListUndoAndRedo_data();
    void changeListUndoAndRedo();
    void backupTabPutsTheFileBack();
};

// Backups made where the careers folder was elsewhere (another computer,
// another user): here the backup tab still shows the crew's file, marked, and
// refuses to put it back rather than passing over it.
void TestBackupPage::backupTabMarksCareerFilesItCannotPutBack()
{
    Game game(basicCfg());
    QTemporaryDir elsewhere;
    const QString crewFile = elsewhere.filePath("Alpha/Crew_Career_0.cfg");
    QVERIFY(Fixtures::writeFile(crewFile, crew(3)));
    QVERIFY(BackupStore(game.dir(), elsewhere.path() + "/", programFolders().backups()).keepCurrent(crewFile).ok());
    QVERIFY(!QFileInfo::exists(game.careersDir()));
    const auto before = Fixtures::snapshot(game.dir());

    Form1 *w = game.open();
    Ui::BackupPage *page = w->page<BackupPage>()->ui();
    QVERIFY(game.reachable(page->historyList));
    QCOMPARE(page->historyList->topLevelItemCount(), 1);
    QTest::mouseClick(page->historyList->viewport(), Qt::LeftButton, {},
                      page->historyList->visualItemRect(page->historyList->topLevelItem(0)).center());
    QCOMPARE(page->fileList->topLevelItemCount(), 1);
    const QTreeWidgetItem *item = page->fileList->topLevelItem(0);
    QVERIFY2(item->text(0).contains("Crew_Career_0.cfg"), qPrintable(item->text(0)));
    QVERIFY2(item->text(0).contains("无法恢复"), qPrintable(item->text(0)));
    QVERIFY2(item->toolTip(0).contains("存档文件夹"), qPrintable(item->toolTip(0)));

    QTest::mouseClick(page->fileList->viewport(), Qt::LeftButton, {}, page->fileList->visualItemRect(item).center());
    QVERIFY(game.click(page->restoreSelected));
    QCOMPARE(game.boxes.shown.size(), 1);
    QCOMPARE(game.boxes.shown[0].title, QString("错误"));
    QCOMPARE(game.boxes.shown[0].buttons, MessageBoxes::Buttons::Ok);
    QVERIFY2(game.boxes.shown[0].prompt.contains("Crew_Career_0.cfg"), qPrintable(game.boxes.shown[0].prompt));
    QCOMPARE(Fixtures::snapshot(game.dir()), before);
    QCOMPARE(Fixtures::readFile(crewFile), crew(3));
    QCOMPARE(page->historyList->topLevelItemCount(), 1); // nothing was replaced, so nothing kept
}

void TestBackupPage::changeListUndoAndRedo_data()
{
    // The keys on the main window, else the tab's buttons.
    QTest::addColumn<bool>("byKeyboard");
    QTest::addColumn<QKeySequence>("redoKeys");
    QTest::newRow("the buttons") << false << QKeySequence();
    QTest::newRow("Ctrl+Z, Ctrl+Y") << true << QKeySequence(Qt::CTRL | Qt::Key_Y);
    QTest::newRow("Ctrl+Z, Ctrl+Shift+Z") << true << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
}

// A change made in the window is listed key by key in the history tab, under
// its words; it is taken back after a question that names it, and made again;
// the undo and the redo are entries of their own.
void TestBackupPage::changeListUndoAndRedo()
{
    QFETCH(bool, byKeyboard);
    QFETCH(QKeySequence, redoKeys);
    Game game(basicCfg());
    const QByteArray original = game.cfg();
    Form1 *w = game.open();
    QVERIFY(game.click(w->page<WeaponsPage>()->ui()->Check1));
    const QByteArray changed = game.cfg();
    QVERIFY(changed != original);
    const QString now = valueOnDisk(game, "FATIGUE_COEF", "SpecificFactor60");
    const QString line = QStringLiteral("[FATIGUE_COEF] SpecificFactor60：-0.0000003 → ") + now;
    game.boxes.shown.clear();

    Ui::BackupPage *page = w->page<BackupPage>()->ui();
    QVERIFY(game.reachable(page->historyList));
    QCOMPARE(page->historyList->topLevelItemCount(), 1);
    const QTreeWidgetItem *entry = page->historyList->topLevelItem(0);
    QCOMPARE(entry->text(1), QString("#1"));
    QCOMPARE(entry->text(2), QString("关闭船员疲劳"));
    QCOMPARE(entry->text(3), QString("basic.cfg"));
    const QString time = entry->text(0).right(8); // HH:mm:ss
    QTest::mouseClick(page->historyList->viewport(), Qt::LeftButton, {},
                      page->historyList->visualItemRect(page->historyList->topLevelItem(0)).center());
    QStringList shown;
    for (int i = 0; i < page->changeList->count(); ++i)
        shown << page->changeList->item(i)->text();
    const qsizetype at = shown.indexOf(QStringLiteral("    ") + line);
    QVERIFY2(at > 0, qPrintable(shown.join('\n')));
    QVERIFY2(shown[0].contains("basic.cfg"), qPrintable(shown[0]));

    // The key's line is copied as it reads, without its indent.
    QGuiApplication::clipboard()->clear();
    QListWidgetItem *item = page->changeList->item(int(at));
    page->changeList->scrollToItem(item);
    QTest::mouseClick(page->changeList->viewport(), Qt::LeftButton, {}, page->changeList->visualItemRect(item).center());
    QVERIFY(item->isSelected());
    QTest::keyClick(page->changeList, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), line);

    const auto press = [&](QPushButton *button, const QKeySequence &keys) {
        if (!byKeyboard)
            return game.click(button);
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w))
            return false;
        QTest::keySequence(w, keys);
        return true;
    };
    const auto undo = [&] { return press(page->undo, QKeySequence(Qt::CTRL | Qt::Key_Z)); };
    const auto redo = [&] { return press(page->redo, redoKeys); };
    // Cancel changes nothing, and keeps nothing.
    game.boxes.setNextAnswer(MessageBoxes::Answer::Cancel);
    QVERIFY(undo());
    QCOMPARE(game.boxes.shown.size(), 1);
    QCOMPARE(game.boxes.shown[0].buttons, MessageBoxes::Buttons::OkCancel);
    QCOMPARE(game.boxes.shown[0].prompt, QStringLiteral("撤销“关闭船员疲劳”（%1）？").arg(time));
    QCOMPARE(game.cfg(), changed);
    QCOMPARE(BackupStore(game.dir(), game.careersDir(), programFolders().backups()).runs().size(), 1);

    // OK: the file is back as it was before the change; the page shows it.
    game.boxes.shown.clear();
    QVERIFY(undo());
    QCOMPARE(game.boxes.shown.size(), 1);
    QCOMPARE(game.cfg(), original);
    QCOMPARE(w->page<WeaponsPage>()->ui()->Check1->value(), 0);

    // Redo makes the change again.
    game.boxes.shown.clear();
    QVERIFY(redo());
    QCOMPARE(game.boxes.shown.size(), 1);
    QVERIFY2(game.boxes.shown[0].prompt.startsWith("重做“关闭船员疲劳”（"), qPrintable(game.boxes.shown[0].prompt));
    QCOMPARE(game.cfg(), changed);
    QCOMPARE(w->page<WeaponsPage>()->ui()->Check1->value(), 1);

    // The newest entry, the redo, chosen in the tab, tells what it made again.
    QVERIFY(game.reachable(page->historyList));
    QCOMPARE(page->historyList->topLevelItemCount(), 3);
    QCOMPARE(page->historyList->topLevelItem(0)->text(2), QString("重做：关闭船员疲劳"));
    QCOMPARE(page->historyList->topLevelItem(1)->text(2), QString("撤销：关闭船员疲劳"));
    QTest::mouseClick(page->historyList->viewport(), Qt::LeftButton, {},
                      page->historyList->visualItemRect(page->historyList->topLevelItem(0)).center());
    shown.clear();
    for (int i = 0; i < page->changeList->count(); ++i)
        shown << page->changeList->item(i)->text();
    QVERIFY2(shown.contains(QStringLiteral("    [FATIGUE_COEF] SpecificFactor60：-0.0000003 → ") + now),
             qPrintable(shown.join('\n')));
}

// The backup tab, as a player uses it: the run before the restore puts the
// file back as it was, and the pages show it.
void TestBackupPage::backupTabPutsTheFileBack()
{
    PackedGame game;
    Form1 *w = game.open();
    Ui::BoatPage *ui = w->page<BoatPage>()->ui();
    QVERIFY(game.choose(ui->Combo1, "VIIC"));
    QVERIFY(game.choose(ui->Combo2, ui->Combo2->itemText(0)));
    const QString reserve = ui->Combo14->text();
    const QString other = ui->Combo14->itemText(ui->Combo14->findText(reserve) == 0 ? 1 : 0);
    const QByteArray original = game.cfg();
    QVERIFY(game.choose(ui->Combo14, other));
    const QByteArray edited = game.cfg();
    QVERIFY(edited != original);

    Ui::BackupPage *page = w->page<BackupPage>()->ui();
    QVERIFY(game.reachable(page->historyList));
    const int entries = page->historyList->topLevelItemCount();
    QVERIFY(entries >= 1);
    QCOMPARE(page->historyList->topLevelItem(0)->text(2), "VIIC " + ui->Combo2->itemText(0) + " 仓储鱼雷数量：" + other);
    QTest::mouseClick(page->historyList->viewport(), Qt::LeftButton, {},
                      page->historyList->visualItemRect(page->historyList->topLevelItem(0)).center());
    QCOMPARE(page->fileList->topLevelItemCount(), 1);
    const QTreeWidgetItem *file = page->fileList->topLevelItem(0);
    QVERIFY(file->text(0).endsWith("basic.cfg"));
    QTest::mouseClick(page->fileList->viewport(), Qt::LeftButton, {}, page->fileList->visualItemRect(file).center());
    game.prompts();

    game.boxes.setNextAnswer(MessageBoxes::Answer::Cancel);
    QVERIFY(game.click(page->restoreSelected));
    QCOMPARE(game.cfg(), edited);
    QVERIFY(game.click(page->restoreSelected));
    const QStringList prompts = game.prompts();
    QCOMPARE(prompts.size(), 3);
    QVERIFY2(prompts[1].contains("1 个文件"), qPrintable(prompts[1]));
    QCOMPARE(prompts[2], QString("已经恢复 1 个文件"));
    QCOMPARE(game.cfg(), original);
    QCOMPARE(ui->Combo14->text(), reserve);
    // The restore is an entry of its own, which can be taken back.
    QCOMPARE(page->historyList->topLevelItemCount(), entries + 1);

    bool opened = false;
    w->page<BackupPage>()->openUrl = [&](const QUrl &url) {
        opened = url.toLocalFile() == BackupStore(game.dir(), QString(), programFolders().backups()).folder();
        return true;
    };
    QVERIFY(game.click(page->openFolder));
    QVERIFY(opened);
}

QTEST_MAIN(TestBackupPage)
#include "test_backuppage.moc"
