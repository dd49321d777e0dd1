#pragma once

#include "actions/changefile.h"

#include <QDialog>

#include <memory>

namespace Ui {
class ChangesDialog;
}

// What a change file carries, before it is saved; and what applying one
// would do, each conflict with a box to tick: ticked writes mine, clear
// keeps what the file holds now.
class ChangesDialog : public QDialog {
    Q_OBJECT
public:
    explicit ChangesDialog(QWidget *parent = nullptr);
    ~ChangesDialog() override;

    Ui::ChangesDialog *ui() { return m_ui.get(); }

    // Export: the keys and files the change file will carry, and what it cannot.
    void showExport(const ChangeFile::Collected &collected);
    // Apply: every line of the file and what it does here.
    void showPlan(const ChangeFile::Plan &plan, const QString &fileName);
    // By the plan's item index: whether mine is written over what is there.
    QList<bool> takeMine() const;
    // Ticks or clears every conflict.
    void chooseAll(bool mine);

private:
    std::unique_ptr<Ui::ChangesDialog> m_ui;
    QList<int> m_conflictRows; // plan item index of each row, -1 for rows that are no conflict
};
