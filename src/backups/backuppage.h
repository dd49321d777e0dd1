#pragma once

#include "actions/backups.h"

#include "backups/carrychanges.h"
#include "ui/page.h"

#include <QUrl>

#include <functional>
#include <memory>

namespace Ui {
class BackupPage;
}
class Workspace;

// The "备份" tab: the runs that kept files before changing them, the files
// of the chosen run, and putting them back.
class BackupPage : public Page {
    Q_OBJECT
public:
    BackupPage(BackupStore &store, Workspace &ws, QWidget *parent = nullptr);
    ~BackupPage() override;

    // The tab's form, built the first time it is needed.
    Ui::BackupPage *ui();
    // Shows the runs as they are on disk, the chosen one kept chosen; once
    // the tab has been built.
    void reload() override;

    void restoreSelected_Click();
    void restoreRun_Click();
    // Puts the newest run back, after the same question as any restore.
    void undoLast_Click();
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
    void restore(const BackupStore::Run &run, const QList<BackupStore::Entry> &files);
    void showChanges(const BackupStore::Run &run);
    void copyChanges();
    std::optional<BackupStore::Run> chosenRun() const;

    std::unique_ptr<Ui::BackupPage> m_ui; // none until the tab is first shown
    std::unique_ptr<CarryChanges> m_carry;
    BackupStore &m_store;
    Workspace &m_ws;
};
