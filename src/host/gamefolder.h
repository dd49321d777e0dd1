#pragma once

#include "host/settings.h"
#include "storage/virtualstore.h"

#include <QList>
#include <QString>

#include <functional>

// Where the game is. Installed apart from the game (from the desktop menu), the
// editor cannot rely on the working folder, so it looks in turn at: the folder
// given (--game-dir, SALTMERE_GAME_DIR), which is final; the working folder;
// the folder that worked last time; and last asks the player.
namespace GameFolder {

// Whether the folder holds data/cfg/basic.cfg (names without regard to case).
bool holdsGame(const QString &dir);

// The game folder, or the working folder when none was found (the start-up
// window then says so). `choose` asks the player; empty when cancelled.
QString find(const Settings &settings, const QString &remembered, const std::function<QString()> &choose);

// The folder that worked last time, from the user's configuration; empty
// when there is none.
QString remembered();
// Keeps a folder that worked for the next start; nothing else is stored.
void remember(const QString &dir);

// A folder the editor writes in that it may not write in, and why, in the
// player's words.
struct Unwritable {
    QString folder; // as found on disk
    QString reason;
    bool administrator = false; // an administrator could write there
};
// The game's folders that the editor writes (the base configuration's, the
// packs' targets) and the careers folder, found without changing anything.
// Folders that are not there are left to the action that needs them. A
// folder whose every file the editor writes has a copy in `virtualStore` is
// written there instead, and that folder is the one looked at.
QList<Unwritable> unwritable(const QString &gameDir, const QString &careersFolder,
                             const VirtualStore &virtualStore = VirtualStore());

} // namespace GameFolder
