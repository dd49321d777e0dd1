#include "backuppage.h"
#include "actions/told.h"

#include "actions/changelist.h"
#include "actions/history.h"
#include "ui/workspace.h"
#include "ui_backuppage.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLocale>
#include <QSet>
#include <QShortcut>
#include <QStyledItemDelegate>

namespace {
QString where(const BackupStore::Entry &e)
{
    const QString area = e.area == BackupArea::Game ? QStringLiteral("游戏目录") : QStringLiteral("存档");
    return area + QDir::separator() + QDir::toNativeSeparators(e.relative);
}

// The whole name, for a list that shows it elided: as listed, and the file
// it stands for on this computer.
QString wholeName(const BackupStore::Entry &e)
{
    QString tip = where(e);
    if (!e.original.isEmpty())
        tip += QStringLiteral("\n文件：") + QDir::toNativeSeparators(e.original);
    return tip;
}

// Rows as tall as the text's ink. The stand-in for 宋体 on Linux draws its
// underscore a pixel below the descent it reports, and a row of the font's
// height cut it off: "[FATIGUE_COEF]" read "[FATIGUE COEF]". The text is
// centred in its row, so the room goes both above and below.
class InkRowsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        const QFontMetrics &metrics = item.fontMetrics;
        // The lists' rows are of one height: measured on the letters that
        // reach lowest and highest, not on the row's own text.
        const QRect ink = metrics.boundingRect(QStringLiteral("_gjpqy|[]"));
        const int below = qMax(0, ink.bottom() + 1 - metrics.descent());
        const int above = qMax(0, -ink.top() - metrics.ascent());
        size.setHeight(qMax(size.height(), metrics.height() + 2 * qMax(below, above)));
        return size;
    }
};

// Each column as wide as its widest text, the last one taking what is left.
// Where the view is too narrow for them all, `elastic` gives way, its texts
// elided in the middle (the view's elide mode): a path keeps its start and
// its file name in view, and two files never read the same. `lastShare`: the
// last column keeps at least that part of the width (0: all it wants).
void fitColumns(QTreeView *view, int elastic, double lastShare = 0)
{
    QHeaderView *header = view->header();
    const QAbstractItemView *cells = view; // the tree view's own is not public
    const int last = header->count() - 1;
    QList<int> wanted;
    int others = 0;
    for (int c = 0; c <= last; ++c) {
        wanted << qMax(cells->sizeHintForColumn(c), header->sectionSizeHint(c));
        if (c == last && lastShare > 0)
            others += qMin(wanted.back(), int(view->viewport()->width() * lastShare));
        else if (c != elastic)
            others += wanted.back();
    }
    wanted[elastic] = qMax(qMin(wanted[elastic], view->viewport()->width() - others), header->sectionSizeHint(elastic));
    for (int c = 0; c < last; ++c)
        header->resizeSection(c, wanted[c]);
}

constexpr double historyFilesShare = 0.25;

// Fits a view's columns again whenever its width changes: the window was
// resized, or a scroll bar came or went.
class RefitOnResize : public QObject {
public:
    RefitOnResize(QTreeView *view, int elastic, double lastShare = 0)
        : QObject(view), m_view(view), m_elastic(elastic), m_lastShare(lastShare)
    {
        view->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize && watched == m_view->viewport())
            fitColumns(m_view, m_elastic, m_lastShare);
        return QObject::eventFilter(watched, event);
    }

private:
    QTreeView *m_view;
    int m_elastic;
    double m_lastShare;
};
} // namespace

BackupPage::BackupPage(BackupStore &store, Workspace &ws, QWidget *parent) : Page(parent), m_store(store), m_ws(ws)
{
    // The tab's lists, their header fonts and the runs read from disk cost
    // about a tenth of the window's start, for a tab that is seldom opened:
    // they wait for the first look. The tab's name is the form's; its title
    // is spelled here only, since the form is made later.
    setObjectName(QStringLiteral("SSTab1Page4"));
    setWindowTitle(QStringLiteral("备份"));
    openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    m_carry = std::make_unique<CarryChanges>(ws, this);

    // Anywhere in the window, as this tab's buttons, after the same
    // question: Ctrl+Z takes the newest entry back, Ctrl+Y and Ctrl+Shift+Z
    // make the newest undo again. A text box keeps these keys for its own
    // text. The keys belong to the window, which shows this tab seldom.
    if (!parent)
        return;
    struct Key {
        QKeySequence keys;
        const char *name;
        void (BackupPage::*handler)();
    };
    const Key keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Z), "undoShortcut", &BackupPage::undo_Click},
        {QKeySequence(Qt::CTRL | Qt::Key_Y), "redoShortcut", &BackupPage::redo_Click},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), "redoShiftShortcut", &BackupPage::redo_Click},
    };
    for (const Key &key : keys) {
        auto *shortcut = new QShortcut(key.keys, parent->window());
        shortcut->setObjectName(QString::fromLatin1(key.name));
        ws.on(shortcut, &QShortcut::activated, this, key.handler);
    }
}

Ui::BackupPage *BackupPage::ui()
{
    if (!m_ui)
        build();
    return m_ui.get();
}

void BackupPage::build()
{
    // Built while the tab is already in the window, and perhaps on screen: it
    // keeps the place the tab gives it, and its controls show at once.
    const bool placed = parentWidget() != nullptr;
    const QRect place = geometry();
    m_ui = std::make_unique<Ui::BackupPage>();
    m_ui->setupUi(this);
    if (placed)
        setGeometry(place);
    if (isVisible())
        for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide))
                child->show();
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(m_ui->historyList),
                                    static_cast<QAbstractItemView *>(m_ui->fileList),
                                    static_cast<QAbstractItemView *>(m_ui->changeList)})
        view->setItemDelegate(new InkRowsDelegate(view));
    new RefitOnResize(m_ui->fileList, 0);
    // The words give way, the files keep a quarter: the time and the
    // number always show whole.
    new RefitOnResize(m_ui->historyList, 2, historyFilesShare);
    connect(m_ui->historyList, &QTreeWidget::currentItemChanged, this, &BackupPage::runChosen);
    connect(m_ui->fileList, &QTreeWidget::itemSelectionChanged, this,
            [this] { m_ui->restoreSelected->setEnabled(!m_ui->fileList->selectedItems().isEmpty()); });
    Workspace &ws = m_ws;
    ws.on(m_ui->undo, &QPushButton::clicked, this, &BackupPage::undo_Click);
    ws.on(m_ui->redo, &QPushButton::clicked, this, &BackupPage::redo_Click);
    ws.on(m_ui->undoTo, &QPushButton::clicked, this, &BackupPage::undoTo_Click);
    ws.on(m_ui->restoreSelected, &QPushButton::clicked, this, &BackupPage::restoreSelected_Click);
    ws.on(m_ui->openFolder, &QPushButton::clicked, this, &BackupPage::openFolder_Click);
    ws.on(m_ui->exportChanges, &QPushButton::clicked, this, &BackupPage::exportChanges_Click);
    ws.on(m_ui->applyChanges, &QPushButton::clicked, this, &BackupPage::applyChanges_Click);
    // A key's line can be copied, from the keyboard or the list's menu.
    auto *copy = new QAction(QStringLiteral("复制"), m_ui->changeList);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &BackupPage::copyChanges);
    m_ui->changeList->addAction(copy);
    reload();
}

BackupPage::~BackupPage() = default;

void BackupPage::showEvent(QShowEvent *event)
{
    if (!m_ui)
        build(); // and so filled
    else
        reload();
    QWidget::showEvent(event);
}

void BackupPage::reload()
{
    if (!m_ui)
        return; // the first show reads the entries
    QTreeWidget *list = m_ui->historyList;
    const QString chosen = list->currentItem() ? list->currentItem()->data(0, Qt::UserRole).toString() : QString();
    list->clear();
    const QList<BackupStore::Run> runs = m_store.runs();
    // Entries taken back by an undo that is not redone show greyed.
    const History::Stacks stacks = History::stacks(runs);
    QSet<QString> undone;
    for (const BackupStore::Run &run : runs)
        if (run.kind == BackupStore::Kind::Undo && stacks.redo.contains(run.name))
            for (const QString &taken : run.takes)
                undone.insert(taken);
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    for (const BackupStore::Run &run : runs) {
        QStringList names, wheres;
        for (const BackupStore::Entry &e : run.files) {
            names << QFileInfo(e.relative).fileName();
            wheres << where(e);
        }
        QString words = entryWords(run);
        if (run.damaged())
            words += QStringLiteral("（记录不完整）");
        auto *item = new QTreeWidgetItem(
            list, {chinese.toString(run.time, QStringLiteral("yyyy-MM-dd HH:mm:ss")), run.shownName(), words,
                   names.join(QStringLiteral("、"))});
        item->setData(0, Qt::UserRole, run.name);
        item->setToolTip(2, words);
        item->setToolTip(3, wheres.join(u'\n'));
        if (undone.contains(run.name)) {
            for (int c = 0; c < item->columnCount(); ++c)
                item->setForeground(c, palette().brush(QPalette::Disabled, QPalette::Text));
            item->setToolTip(2, words + QStringLiteral("（已撤销）"));
        }
        if (run.name == chosen)
            list->setCurrentItem(item);
    }
    fitColumns(list, 2, historyFilesShare);
    m_ui->undo->setEnabled(!stacks.undo.isEmpty());
    m_ui->redo->setEnabled(!stacks.redo.isEmpty());
    runChosen();
}

QStringList BackupPage::shownFiles() const
{
    // The entries' folder: its time changes with every entry written.
    return m_ui ? QStringList{m_store.folder() + QStringLiteral("/entries")} : QStringList();
}

std::optional<BackupStore::Run> BackupPage::chosenRun() const
{
    const QTreeWidgetItem *item = m_ui->historyList->currentItem();
    return item ? m_store.run(item->data(0, Qt::UserRole).toString()).value() : std::nullopt;
}

void BackupPage::runChosen()
{
    m_ui->fileList->clear();
    m_ui->changeList->clear();
    const auto run = chosenRun();
    m_ui->undoTo->setEnabled(run.has_value());
    m_ui->restoreSelected->setEnabled(false);
    if (!run)
        return;
    showChanges(*run);
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    for (qsizetype i = 0; i < run->files.size(); ++i) {
        const BackupStore::Entry &e = run->files[i];
        const QString shown = e.reachable() ? where(e) : where(e) + QStringLiteral("（无法恢复）");
        auto *item = new QTreeWidgetItem(
            m_ui->fileList,
            {shown, e.existed ? chinese.formattedDataSize(e.size) : QStringLiteral("（原来没有这个文件）"),
             e.existed ? chinese.toString(e.modified, QStringLiteral("yyyy-MM-dd HH:mm")) : QString()});
        item->setData(0, Qt::UserRole, int(i));
        item->setToolTip(0, e.reachable() ? wholeName(e) : wholeName(e) + u'\n' + unreachableText(e));
        if (!e.reachable())
            item->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
    }
    fitColumns(m_ui->fileList, 0);
}

void BackupPage::showChanges(const BackupStore::Run &run)
{
    for (const ChangeList::FileChanges &file :
         ChangeList::forRun(m_store, run, m_store.gameDir(), m_ws.edit().codePage())) {
        QString head = where(file.entry);
        if (file.error)
            head += QStringLiteral("：无法比较（%1）").arg(reasonText(*file.error));
        else if (file.changes.isEmpty())
            head += QStringLiteral("：现在与这次修改之前相同");
        else if (file.changedSince)
            head += QStringLiteral("：这次之后又被修改过，下面是与现在的文件的比较");
        auto *header = new QListWidgetItem(head, m_ui->changeList);
        header->setToolTip(wholeName(file.entry));
        QFont bold = header->font();
        bold.setBold(true);
        header->setFont(bold);
        for (const ChangeList::Change &change : file.changes)
            new QListWidgetItem(QStringLiteral("    ") + changeText(file, change), m_ui->changeList);
    }
}

void BackupPage::copyChanges()
{
    QStringList lines;
    for (const QListWidgetItem *item : m_ui->changeList->selectedItems())
        lines << item->text().trimmed();
    if (!lines.isEmpty())
        QGuiApplication::clipboard()->setText(lines.join(u'\n'));
}

void BackupPage::restore(const BackupStore::Run &run, const QList<BackupStore::Entry> &files)
{
    if (files.isEmpty())
        return;
    // A file that cannot be put back here is never passed over in silence:
    // the restore is refused, naming it, and nothing changes.
    QStringList cannot;
    for (const BackupStore::Entry &e : files)
        if (!e.reachable())
            cannot << where(e) + QStringLiteral("：") + unreachableText(e);
    if (!cannot.isEmpty()) {
        m_ws.MsgBox(QStringLiteral("这些文件无法恢复，所以没有恢复任何文件：\r") + cannot.join(u'\r'),
                    QStringLiteral("错误"));
        return;
    }
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    const QString question =
        QStringLiteral("要把 %1（%2）之前的 %3 个文件恢复吗？\r恢复也是历史中的一步，可以撤销。")
            .arg(run.shownName(), chinese.toString(run.time, QStringLiteral("yyyy-MM-dd HH:mm:ss")))
            .arg(files.size());
    if (m_ws.MsgBox(question, QStringLiteral("注意"), MessageBoxes::Buttons::OkCancel) != MessageBoxes::Answer::Ok)
        return;
    if (Backups::restore(m_ws.edit(), m_store, files).failed())
        return;
    m_ws.MsgBox(Done::filesRestored.text().arg(files.size()), Done::filesRestored.caption());
}

void BackupPage::restoreSelected_Click()
{
    const auto run = chosenRun();
    if (!run)
        return;
    QList<BackupStore::Entry> files;
    for (const QTreeWidgetItem *item : m_ui->fileList->selectedItems())
        files << run->files.value(item->data(0, Qt::UserRole).toInt());
    restore(*run, files);
}

void BackupPage::undo_Click() { takeBack(false); }
void BackupPage::redo_Click() { takeBack(true); }

void BackupPage::undoTo_Click()
{
    if (const auto run = chosenRun())
        takeBack(false, run->name);
}

void BackupPage::takeBack(bool redo, const QString &to)
{
    GameEdit &edit = m_ws.edit();
    // Planned under the game's lock: what the files hold is checked as no
    // other writer can change it before the undo is written.
    if (edit.hold().failed())
        return;
    const auto plan = redo ? History::planRedo(m_store, edit.codePage())
                           : History::planUndo(m_store, edit.codePage(), to);
    if (!plan) {
        m_ws.MsgBox(reasonText(plan.error()), QStringLiteral("修改器"));
        return;
    }
    // The entry the player knows: for a redo, the change its undo took back.
    const BackupStore::Run &named = plan->taken.last();
    QString words = entryWords(named);
    const QString undone = QStringLiteral("撤销：");
    if (redo && words.startsWith(undone))
        words = words.mid(undone.size());
    const QString time = named.time.toString(QStringLiteral("HH:mm:ss"));
    QString question = (redo ? QStringLiteral("重做“%1”（%2）？") : QStringLiteral("撤销“%1”（%2）？")).arg(words, time);
    if (!redo && plan->taken.size() > 1)
        question = QStringLiteral("回到“%1”（%2）之前？\r它和之后的 %3 步都会撤销。")
                       .arg(words, time)
                       .arg(plan->taken.size() - 1);
    if (plan->conflicts.isEmpty()) {
        if (m_ws.MsgBox(question, QStringLiteral("注意"), MessageBoxes::Buttons::OkCancel) != MessageBoxes::Answer::Ok)
            return;
    } else {
        // Changed since by another program (the game): the player sees what
        // would be lost, and chooses.
        QStringList lines{question, QString(), QStringLiteral("这些文件在这一步之后又被修改过，继续会覆盖这些修改：")};
        for (const History::Conflict &conflict : plan->conflicts) {
            lines << conflict.label;
            for (const QString &key : conflict.keys)
                lines << QStringLiteral("    ") + key;
            if (conflict.keys.isEmpty())
                lines << QStringLiteral("    （整个文件）");
        }
        const QStringList buttons{redo ? QStringLiteral("覆盖并重做") : QStringLiteral("覆盖并撤销"),
                                  QStringLiteral("取消")};
        if (m_ws.choose(lines.join(u'\r'), QStringLiteral("注意"), buttons) != 0)
            return;
    }
    // A failure was told when it happened.
    (void)History::carryOut(edit, m_store, *plan);
}

void BackupPage::openFolder_Click()
{
    QDir().mkpath(m_store.folder());
    if (!openUrl(QUrl::fromLocalFile(m_store.folder())))
        m_ws.MsgBox(QStringLiteral("无法打开备份文件夹：\r%1").arg(QDir::toNativeSeparators(m_store.folder())),
                    QStringLiteral("错误"));
}

void BackupPage::exportChanges_Click()
{
    QList<BackupStore::Run> entries = m_store.runs(); // newest first
    if (const auto chosen = chosenRun()) {
        const auto at = std::find_if(entries.begin(), entries.end(),
                                     [&](const BackupStore::Run &r) { return r.name == chosen->name; });
        if (at != entries.end())
            entries.erase(at + 1, entries.end());
    }
    m_carry->exportEntries(m_store, entries);
}

void BackupPage::applyChanges_Click()
{
    if (m_carry->applyFile(m_store.careersFolder()))
        reload();
}
