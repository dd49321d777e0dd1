#include "backups/backuppage.h"
#include "ui_backuppage.h"
#include "support/player.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QStyle>

namespace {
// Long enough that at the tab's width only an elided part of it fits.
const QString longFolder =
    QStringLiteral("data/Library/Torpedo_Settings/Type_VII_and_Type_IX_boats/Late_war_patrols_with_acoustic_torpedoes");

// The two files a run kept: their names differ only in the digit before
// ".cfg".
QStringList keptFiles(const QString &folder)
{
    return {folder + QStringLiteral("/Crew_Skill_Table_1.cfg"), folder + QStringLiteral("/Crew_Skill_Table_2.cfg")};
}

// One run keeps the game's files; after it the first one's key changes, so
// that the change list has a key to show.
bool keepAndChange(const Game &game, const QStringList &relative)
{
    {
        BackupStore store(game.dir(), game.careersDir(), programFolders().backups());
        for (const QString &file : relative)
            if (!Fixtures::writeFile(game.dir() + "/" + file, Fixtures::cfg({"[CREW_SKILL]", "Max_Level=2"})) ||
                store.keepCurrent(game.dir() + "/" + file).failed())
                return false;
    }
    return Fixtures::writeFile(game.dir() + "/" + relative[0], Fixtures::cfg({"[CREW_SKILL]", "Max_Level=3"}));
}

// The window on the game, its backup tab on top with the run chosen.
Ui::BackupPage *openRun(Game &game)
{
    Ui::BackupPage *page = game.open()->page<BackupPage>()->ui();
    if (!game.reachable(page->historyList) || page->historyList->topLevelItemCount() != 1)
        return nullptr;
    QTest::mouseClick(page->historyList->viewport(), Qt::LeftButton, {},
                      page->historyList->visualItemRect(page->historyList->topLevelItem(0)).center());
    // The views lay out their columns once the events of the fill are done.
    QCoreApplication::processEvents();
    return page;
}

// The text a cell shows: elided as its view elides, to the cell's width less
// the margins the style leaves on either side.
QString drawnText(const QTreeWidget *view, int row, int column)
{
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    return QFontMetrics(view->font())
        .elidedText(view->topLevelItem(row)->text(column), view->textElideMode(),
                    view->header()->sectionSize(column) - 2 * margin);
}

QImage drawnCell(QAbstractItemView *view, const QModelIndex &index)
{
    return view->viewport()->grab(view->visualRect(index)).toImage();
}
} // namespace

class TestBackupNames : public QObject {
    Q_OBJECT
private slots:
    void namesAreWholeAndApart_data();
    void namesAreWholeAndApart();
    void underscoresAreDrawn_data();
    void underscoresAreDrawn();
};

void TestBackupNames::namesAreWholeAndApart_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("fits"); // the whole path fits beside the other columns
    QTest::newRow("short") << QStringLiteral("data/Cfg") << true;
    QTest::newRow("longer than the tab is wide") << longFolder << false;
}

// The list names each file so that two never read the same: a name too long
// for the tab keeps its start and its file name, the middle elided; the
// whole name is in the tooltip; the other columns keep their whole texts and
// no column runs past the view.
void TestBackupNames::namesAreWholeAndApart()
{
    QFETCH(QString, folder);
    QFETCH(bool, fits);
    Game game(Fixtures::cfg({"[FATIGUE_COEF]", "SpecificFactor60=-0.0000003"}));
    const QStringList relative = keptFiles(folder);
    QVERIFY(keepAndChange(game, relative));
    Ui::BackupPage *page = openRun(game);
    QVERIFY(page);
    QTreeWidget *list = page->fileList;
    QCOMPARE(list->topLevelItemCount(), 2);
    list->setCurrentItem(nullptr);

    QStringList drawn;
    for (int row = 0; row < 2; ++row) {
        const QTreeWidgetItem *item = list->topLevelItem(row);
        const QString whole = QStringLiteral("游戏目录") + QDir::separator() + QDir::toNativeSeparators(relative[row]);
        QCOMPARE(item->text(0), whole);
        QCOMPARE(item->toolTip(0), whole + QStringLiteral("\n文件：") +
                                       QDir::toNativeSeparators(QDir::cleanPath(game.dir() + "/" + relative[row])));
        drawn << drawnText(list, row, 0);
        QCOMPARE(drawn[row] == whole, fits);
        QVERIFY2(drawn[row].startsWith(QStringLiteral("游戏目录") + QDir::separator() + "data"), qPrintable(drawn[row]));
        QVERIFY2(drawn[row].endsWith(QStringLiteral("Table_%1.cfg").arg(row + 1)), qPrintable(drawn[row]));
        for (int column = 1; column < 3; ++column)
            QCOMPARE(drawnText(list, row, column), item->text(column));
    }
    QVERIFY(drawn[0] != drawn[1]);
    // As drawn, not only as measured.
    QVERIFY(drawnCell(list, list->model()->index(0, 0)) != drawnCell(list, list->model()->index(1, 0)));

    // The columns fill the view and no more: the last one takes what is left.
    QHeaderView *header = list->header();
    QCOMPARE(header->length(), list->viewport()->width());
    QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
    if (fits)
        QCOMPARE(header->sectionSize(0),
                 qMax(static_cast<QAbstractItemView *>(list)->sizeHintForColumn(0), header->sectionSizeHint(0)));

    // The change list's head line of a file: its whole name as its tooltip.
    const QListWidgetItem *head = page->changeList->item(0);
    QVERIFY2(head->text().startsWith(list->topLevelItem(0)->text(0)), qPrintable(head->text()));
    QCOMPARE(head->toolTip(), list->topLevelItem(0)->toolTip(0));
}

void TestBackupNames::underscoresAreDrawn_data()
{
    QTest::addColumn<QString>("view");
    QTest::newRow("file list") << QStringLiteral("fileList");
    QTest::newRow("change list") << QStringLiteral("changeList");
}

// An underscore in a name or a key is drawn: the row is tall enough for the
// ink of the form's font, whose stand-in on Linux draws the underscore below
// the descent it reports.
void TestBackupNames::underscoresAreDrawn()
{
    QFETCH(QString, view);
    Game game(Fixtures::cfg({"[FATIGUE_COEF]", "SpecificFactor60=-0.0000003"}));
    QVERIFY(keepAndChange(game, keptFiles(QStringLiteral("data/Cfg"))));
    Ui::BackupPage *page = openRun(game);
    QVERIFY(page);
    auto *list = page->historyList->parentWidget()->findChild<QAbstractItemView *>(view);
    QVERIFY(list);
    list->setCurrentIndex(QModelIndex());
    QAbstractItemModel *model = list->model();
    int checked = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        const QString text = index.data().toString();
        if (!text.contains(u'_'))
            continue;
        const QImage with = drawnCell(list, index);
        QVERIFY(model->setData(index, QString(text).replace(u'_', u' ')));
        const QImage without = drawnCell(list, index);
        QVERIFY2(with != without, qPrintable(QStringLiteral("%1: a row %2 high, the font %3 high")
                                                 .arg(text)
                                                 .arg(list->visualRect(index).height())
                                                 .arg(QFontMetrics(list->font()).height())));
        ++checked;
    }
    QVERIFY(checked > 0);
}

QTEST_MAIN(TestBackupNames)
#include "test_backupnames.moc"
