#pragma once

#include "host/settings.h"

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
// window then says so). `remembered` is asked only when neither the folder
// given nor the working folder holds the game; `choose` asks the player,
// empty when cancelled.
QString find(const Settings &settings, const std::function<QString()> &remembered,
             const std::function<QString()> &choose);

// The folder that worked last time, from the user's configuration; empty
// when there is none.
QString remembered();
// Keeps a folder that worked for the next start; nothing else is stored.
void remember(const QString &dir);

} // namespace GameFolder
