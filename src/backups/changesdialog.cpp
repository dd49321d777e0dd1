/*
 * Fills one tree of changes in two ways: as a preview of an export, or as a plan to apply in which
 * conflicts carry a tick box. Call showExport or showPlan before the dialog is run. showPlan also
 * records which row belongs to which conflict, and chooseAll and takeMine go through that record
 * to set and read the boxes. The dialog only gathers choices and writes nothing itself.
 */
#include "changesdialog.h"

#include "actions/told.h"
#include "ui_changesdialog.h"

#include <QHeaderView>
#include <QPushButton>

namespace {
// The values are column indexes, so their order must match the text lists in keyRow and blockRow.
enum Column { State, File, Section, Key, Old, Now, Mine };

QString place(BackupArea area, const QString &file)
{
    return (area == BackupArea::Game ? QStringLiteral("游戏目录/") : QStringLiteral("存档/")) + file;
}

// The key line's now value is what the change file sets, so it goes under Mine. The Now column is
// left empty for showPlan to fill with what the game holds. The tree passed as parent takes the
// row and owns it.
QTreeWidgetItem *keyRow(QTreeWidget *tree, const QString &state, const ChangeFile::KeyLine &k)
{
    return new QTreeWidgetItem(tree, {state, place(k.area, k.file), k.section, k.key, changeValueText(k.old),
                                      QString(), changeValueText(k.now)});
}

// A block has no section, key or old value, so four columns stay empty and the pack name and block
// number stand under Mine.
QTreeWidgetItem *blockRow(QTreeWidget *tree, const QString &state, const ChangeFile::BlockLine &b)
{
    return new QTreeWidgetItem(tree, {state, place(b.area, b.file), QString(), QString(), QString(), QString(),
                                      QStringLiteral("%1 的第 %2 块").arg(b.pack).arg(b.block)});
}
} // namespace

ChangesDialog::ChangesDialog(QWidget *parent) : QDialog(parent), m_ui(std::make_unique<Ui::ChangesDialog>())
{
    m_ui->setupUi(this);
    m_ui->changeItems->header()->setSectionResizeMode(QHeaderView::Interactive);
    connect(m_ui->takeAllMine, &QPushButton::clicked, this, [this] { chooseAll(true); });
    connect(m_ui->keepAllNow, &QPushButton::clicked, this, [this] { chooseAll(false); });
}

// Defined here because unique_ptr needs the complete Ui::ChangesDialog to delete it, and the
// header only declares that type.
ChangesDialog::~ChangesDialog() = default;

void ChangesDialog::showExport(const ChangeFile::Collected &collected)
{
    setWindowTitle(QStringLiteral("导出修改"));
    const ChangeFile::Changes &c = collected.changes;
    m_ui->summary->setText(QStringLiteral("修改文件会带上 %1 个键和 %2 个整个替换的文件，来自这些修改：%3")
                               .arg(c.keys.size())
                               .arg(c.blocks.size())
                               .arg(c.steps.join(QStringLiteral("；"))));
    m_ui->changeItems->clear();
    // An export compares with nothing in the game, so the column has no content here; showPlan
    // shows it again.
    m_ui->changeItems->hideColumn(Now);
    for (const ChangeFile::KeyLine &k : c.keys)
        keyRow(m_ui->changeItems, QStringLiteral("修改"), k);
    for (const ChangeFile::BlockLine &b : c.blocks)
        blockRow(m_ui->changeItems, QStringLiteral("整个替换"), b);
    m_ui->notes->setText(collected.left.isEmpty()
                             ? QString()
                             : QStringLiteral("这些不能带走：\n") + uncarriedTexts(collected.left).join(u'\n'));
    m_ui->notes->setVisible(!collected.left.isEmpty());
    m_ui->takeAllMine->hide();
    m_ui->keepAllNow->hide();
    m_ui->buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("保存…"));
    m_ui->buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    // Widths are fitted after the rows are in, as they depend on the contents. Inside the loop c
    // is a column number and hides the Changes reference of the same name.
    for (int c = 0; c < m_ui->changeItems->columnCount(); ++c)
        m_ui->changeItems->resizeColumnToContents(c);
}

void ChangesDialog::showPlan(const ChangeFile::Plan &plan, const QString &fileName)
{
    using S = ChangeFile::Item::State;
    setWindowTitle(QStringLiteral("应用修改文件：%1").arg(fileName));
    const int conflicts = plan.count(S::Conflict);
    QString summary = QStringLiteral("%1 处会写入，%2 处已经是我的值").arg(plan.count(S::Write)).arg(plan.count(S::Already));
    // The conflict text, with its explanation of the boxes, is added only when there is something
    // to tick.
    if (conflicts > 0)
        summary += QStringLiteral("；%1 处冲突：文件现在的值既不是原来的值，也不是我的值。"
                                  "勾选的写入我的值，不勾选的保留现在的值。")
                       .arg(conflicts);
    m_ui->summary->setText(summary);
    m_ui->changeItems->clear();
    m_ui->changeItems->showColumn(Now);
    // Must be emptied together with the tree, because its positions are row numbers.
    m_conflictRows.clear();
    QStringList notes;
    for (qsizetype i = 0; i < plan.items.size(); ++i) {
        const ChangeFile::Item &item = plan.items[i];
        QString state;
        switch (item.state) {
        case S::Write: state = QStringLiteral("写入"); break;
        case S::Already: state = QStringLiteral("已是我的值"); break;
        case S::Conflict: state = QStringLiteral("冲突"); break;
        case S::Skipped: state = QStringLiteral("跳过"); break;
        case S::Refused: state = QStringLiteral("无法应用"); break;
        }
        QTreeWidgetItem *row = item.isBlock ? blockRow(m_ui->changeItems, state, item.block)
                                            : keyRow(m_ui->changeItems, state, item.key);
        if (!item.isBlock)
            row->setText(Now, changeValueText(item.current));
        // A reason is given twice, as the row's tooltip and in the notes below, where the item's
        // text tells which row it belongs to.
        if (const QString reason = changeItemReason(item); !reason.isEmpty()) {
            row->setToolTip(State, reason);
            notes << changeItemText(item) + QStringLiteral("：") + reason;
        }
        // Setting a check state is what gives a row its box, so only conflicts get one. It starts
        // clear, which means the game's present value stays unless the player ticks it.
        if (item.state == S::Conflict) {
            row->setCheckState(State, Qt::Unchecked);
            QFont bold = row->font(State);
            bold.setBold(true);
            row->setFont(State, bold);
        }
        // Every item adds one entry, conflict or not, to keep this list in step with the rows.
        // Items in the states Write, Conflict, Already give -1, 1, -1.
        m_conflictRows << (item.state == S::Conflict ? int(i) : -1);
    }
    m_ui->notes->setText(notes.join(u'\n'));
    m_ui->notes->setVisible(!notes.isEmpty());
    m_ui->takeAllMine->setVisible(conflicts > 0);
    m_ui->keepAllNow->setVisible(conflicts > 0);
    m_ui->buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("应用"));
    m_ui->buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    for (int c = 0; c < m_ui->changeItems->columnCount(); ++c)
        m_ui->changeItems->resizeColumnToContents(c);
}

// The result is as long as the plan's item list and false wherever there is no box. With entries
// -1, 1, -1 and the second row ticked it is false, true, false. It relies on the rows still
// standing in the order showPlan added them.
QList<bool> ChangesDialog::takeMine() const
{
    QList<bool> out(m_conflictRows.size(), false);
    for (int row = 0; row < m_conflictRows.size(); ++row)
        if (m_conflictRows[row] >= 0)
            out[m_conflictRows[row]] = m_ui->changeItems->topLevelItem(row)->checkState(State) == Qt::Checked;
    return out;
}

void ChangesDialog::chooseAll(bool mine)
{
    // Rows marked -1 are passed over, since setting a state on them would give them a box too.
    for (int row = 0; row < m_conflictRows.size(); ++row)
        if (m_conflictRows[row] >= 0)
            m_ui->changeItems->topLevelItem(row)->setCheckState(State, mine ? Qt::Checked : Qt::Unchecked);
}
