#pragma once

#include "actions/restore.h"

#include "backups/carrychanges.h"
#include "ui/page.h"

#include <QUrl>

#include <functional>
#include <memory>

namespace Ui {
class BackupPage;
}
class Workspace;

// The "备份" tab, the history: every action that changed files, newest
// first, with its words and files; the chosen entry's files and keys; undo,
// redo, back to before an entry, and putting chosen files back.
class BackupPage : public Page {
    Q_OBJECT
public:
    BackupPage(BackupStore &store, Workspace &ws, QWidget *parent = nullptr);
    ~BackupPage() override;

    // The tab's form, built the first time it is needed.
    Ui::BackupPage *ui();
    // Shows the entries as they are on disk, the chosen one kept chosen;
    // once the tab has been built.
    void reload() override;
    // Where the entries are: one written by another program shows.
    QStringList shownFiles() const override;

    // Takes back the newest entry not yet undone, whoever made it.
    void undo_Click();
    // Makes the newest undo not yet redone again.
    void redo_Click();
    // Takes back the chosen entry and every entry after it, as one.
    void undoTo_Click();
    void restoreSelected_Click();
    void openFolder_Click();
    // The chosen entry and every later one (all, when none is chosen) saved
    // as a change file; a change file applied to this game.
    void exportChanges_Click();
    void applyChanges_Click();
    // The two flows, whose file dialogs tests answer.
    CarryChanges &carry() { return *m_carry; }

    // How a folder is opened in the file manager; tests look instead.
    std::function<bool(const QUrl &)> openUrl;

    // The size of the other tabs, as the window was drawn, built or not:
    // the window keeps its size when the tab is first opened.
    QSize sizeHint() const override { return {473, 345}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // What earlier clicks kept shows when the tab is opened.
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void runChosen();
    // Undoes (`to`: down to that entry) or redoes, after a question that names
    // the entry and what changed since in its files.
    void takeBack(bool redo, const QString &to = QString());
    void restore(const BackupStore::Run &run, const QList<BackupStore::Entry> &files);
    void showChanges(const BackupStore::Run &run);
    void copyChanges();
    std::optional<BackupStore::Run> chosenRun() const;

    std::unique_ptr<Ui::BackupPage> m_ui; // none until the tab is first shown
    std::unique_ptr<CarryChanges> m_carry;
    BackupStore &m_store;
    Workspace &m_ws;
};
