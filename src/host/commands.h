#pragma once

#include "host/command.h"

#include <QList>

#include <functional>

class GameEdit;

// The editor's actions for scripts, as the window does them: `fatigue`,
// `crew`, `replace`, `restore-default`, `backups`.
QList<Command> actionCommands();

// Runs `body` in the session every command's change of a game runs in: the
// game folder checked (when `needsGame`), what a crash left finished under
// the game's lock, the edit session holding that lock, its backups, the
// read-only state the window would have. `finish` ends the change: the
// window's message when it was done and the disk confirmed it, and the exit
// status. For `ini` on a file of a game or its careers.
int inGameSession(const Call &call, bool needsGame,
                  const std::function<int(GameEdit &edit, const std::function<int(bool done, const QString &success)> &finish)> &body);
