#pragma once

#include "actions/changefile.h"

#include <QString>

#include <functional>

class QWidget;
class Workspace;
class ChangesDialog;

// The window's two flows for change files: the chosen entries saved as one,
// and one applied to this game as one action. File dialogs and the dialog
// of changes are seams that tests answer.
class CarryChanges {
public:
    CarryChanges(Workspace &ws, QWidget *parent);

    // Where to save; empty when the player cancels. Gets a suggested name.
    std::function<QString(const QString &suggested)> saveFileName;
    // Which file to apply; empty when the player cancels.
    std::function<QString()> openFileName;
    // Shows the dialog; true when the player goes on. Tests tick boxes here.
    std::function<bool(ChangesDialog &dialog)> confirm;

    // Saves these entries' changes (oldest first) as a change file; false
    // when nothing was saved (cancelled, nothing to carry, a failure: told).
    bool exportSteps(const QList<ChangeFile::Step> &steps, const QString &gameDir);
    // The same for entries of the history, read from `store` first.
    bool exportEntries(const BackupStore &store, const QList<BackupStore::Run> &entries);
    // Asks for a change file and applies it within the current action.
    bool applyFile(const QString &careersFolder);

private:
    Workspace &m_ws;
    QWidget *m_parent;
};
