#pragma once

#include "host/command.h"

#include <QList>

#include <functional>

class GameEdit;

// The editor's actions for scripts, as the window does them: `fatigue`,
// `crew`, `replace`, `restore-default`, `backups`.
QList<Command> actionCommands();

// Runs `body` in the GameSession every command's change of a game runs in,
// the game folder checked (when `needsGame`). `finish` ends the change: the
// window's message when it was done and the disk confirmed it, and the exit
// status. For `ini` on a file of a game or its careers.
int inGameSession(const Call &call, bool needsGame,
                  const std::function<int(GameEdit &edit, const std::function<int(bool done, const QString &success)> &finish)> &body);
