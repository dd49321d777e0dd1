/*
 * Runs the export and the import of change files as chains of steps that stop at the first cancel
 * or failure. Export collects what can be carried, shows it, asks for a path and writes the file.
 * Import reads a file, plans it against the game, lets the player settle conflicts, then applies
 * the plan and saves. Both take the edit from the workspace and reach the screen's dialogs through
 * three replaceable functions. True is returned only after the last write has succeeded.
 */
#include "carrychanges.h"

#include "actions/told.h"
#include "backups/changesdialog.h"
#include "storage/fileio.h"
#include "ui/workspace.h"
#include "ui_changesdialog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const QString filter = QStringLiteral("修改文件 (*.txt);;所有文件 (*)");
}

CarryChanges::CarryChanges(Workspace &ws, QWidget *parent) : m_ws(ws), m_parent(parent)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The lambdas hold this and read m_parent when called, so they must not outlive the object,
    // and a copy of it would still use the first one's parent. The documents folder is looked up
    // once and held by value.
    saveFileName = [this, documents](const QString &suggested) {
        return QFileDialog::getSaveFileName(m_parent, QStringLiteral("导出修改"), QDir(documents).filePath(suggested),
                                            filter);
    };
    openFileName = [this, documents] {
        return QFileDialog::getOpenFileName(m_parent, QStringLiteral("应用修改文件"), documents, filter);
    };
    confirm = [](ChangesDialog &dialog) { return dialog.exec() == QDialog::Accepted; };
}

bool CarryChanges::exportSteps(const QList<ChangeFile::Step> &steps, const QString &gameDir)
{
    GameEdit &edit = m_ws.edit();
    ChangeFile::Collected collected = ChangeFile::collect(steps, gameDir, edit.codePage());
    // Having nothing to carry ends the export before any dialog opens; the keys left behind are
    // named, so the player learns why.
    if (collected.changes.isEmpty()) {
        QString prompt = QStringLiteral("所选的修改里没有可以导出的键");
        if (!collected.left.isEmpty())
            prompt += QStringLiteral("：\r") + uncarriedTexts(collected.left).join(u'\r');
        m_ws.MsgBox(prompt, QStringLiteral("修改器"));
        return false;
    }
    // One clock reading serves both the time stored in the file and the suggested name, so the two
    // cannot differ.
    const QDateTime now = QDateTime::currentDateTime();
    collected.changes.program = QCoreApplication::applicationVersion();
    collected.changes.game = QFileInfo(gameDir).fileName();
    collected.changes.time = now;
    ChangesDialog dialog(m_parent);
    dialog.showExport(collected);
    // The contents are confirmed before a path is asked for, so a cancel at either step leaves the
    // disk untouched.
    if (!confirm(dialog))
        return false;
    const QString path =
        saveFileName(QStringLiteral("我的修改-%1.txt").arg(now.toString(QStringLiteral("yyyyMMdd-HHmm"))));
    if (path.isEmpty())
        return false;
    if (auto saved = saveFileAtomically(path, ChangeFile::write(collected.changes)); saved.failed()) {
        m_ws.MsgBox(QStringLiteral("无法保存修改文件 %1：\r%2").arg(QDir::toNativeSeparators(path), reasonText(saved.error())),
                    QStringLiteral("错误"));
        return false;
    }
    // The path is filled in last: chained arg calls search the text again, and a percent sign with
    // a digit in a path would otherwise be taken for a placeholder.
    m_ws.MsgBox(Done::changesExported.text()
                    .arg(collected.changes.keys.size())
                    .arg(collected.changes.blocks.size())
                    .arg(QDir::toNativeSeparators(path)),
                Done::changesExported.caption());
    return true;
}

bool CarryChanges::exportEntries(const BackupStore &store, const QList<BackupStore::Run> &entries)
{
    if (entries.isEmpty()) {
        m_ws.MsgBox(QStringLiteral("还没有可以导出的修改"), QStringLiteral("修改器"));
        return false;
    }
    // Holds either the steps or an error, so it may be dereferenced only after the check below.
    const auto steps = ChangeFile::stepsOf(store, entries);
    if (!steps) {
        m_ws.MsgBox(QStringLiteral("无法导出：\r%1").arg(reasonText(steps.error())), QStringLiteral("错误"));
        return false;
    }
    return exportSteps(*steps, store.gameDir());
}

bool CarryChanges::applyFile(const QString &careersFolder)
{
    using S = ChangeFile::Item::State;
    const QString path = openFileName();
    if (path.isEmpty())
        return false;
    GameEdit &edit = m_ws.edit();
    const QString name = QFileInfo(path).fileName();
    const ChangeFile::Read read = ChangeFile::readFile(path, edit.codePage());
    if (!read.changes) {
        m_ws.MsgBox(QStringLiteral("修改文件 %1 不能应用，什么都没有写入：\r%2")
                        .arg(QDir::toNativeSeparators(path), refusalText(read.refusal)),
                    QStringLiteral("错误"));
        return false;
    }
    // Planning works out a state for the items before anything is applied, which lets the checks
    // below turn the file down as a whole.
    const ChangeFile::Plan plan = ChangeFile::plan(edit, *read.changes, careersFolder);
    if (edit.failed())
        return false; // told by the edit
    if (plan.failure) {
        m_ws.MsgBox(failureMessage(*plan.failure, QStringLiteral(" ")), QStringLiteral("错误"));
        return false;
    }
    // One refused item stops the whole file: with nine items to write and one refused, nothing is
    // applied and the message lists just the refused one.
    if (plan.refused()) {
        QStringList lines;
        for (const ChangeFile::Item &item : plan.items)
            if (item.state == S::Refused)
                lines << changeItemText(item) + QStringLiteral("：") + changeItemReason(item);
        m_ws.MsgBox(QStringLiteral("修改文件 %1 不能应用，什么都没有写入：\r%2").arg(name, lines.join(u'\r')),
                    QStringLiteral("错误"));
        return false;
    }
    // Conflicts alone still open the dialog, since the player may want mine there; items already
    // in place or skipped give no reason to ask.
    if (plan.count(S::Write) == 0 && plan.count(S::Conflict) == 0) {
        m_ws.MsgBox(QStringLiteral("修改文件 %1 里的修改这里都已经有了").arg(name), QStringLiteral("修改器"));
        return false;
    }
    ChangesDialog dialog(m_parent);
    dialog.showPlan(plan, name);
    if (!confirm(dialog))
        return false;
    // Holds one flag per plan item, false for those that are no conflict, so adding the ticks to
    // the Write count counts nothing twice: 5 writes and 3 conflicts with 2 ticked give 7.
    const QList<bool> mine = dialog.takeMine();
    const int written = plan.count(S::Write) + int(std::count(mine.begin(), mine.end(), true));
    if (ChangeFile::apply(edit, plan, mine, careersFolder, name).failed())
        return false;
    // Saved first, as the box would: it must not tell of a change that is
    // not on disk, and the caller hears whether it is.
    if (edit.save().failed())
        return false;
    m_ws.MsgBox(Done::changeFileApplied.text().arg(name).arg(written), Done::changeFileApplied.caption());
    return true;
}
