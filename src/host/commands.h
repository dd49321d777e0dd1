#pragma once

#include "host/command.h"

#include <QList>

// The editor's actions for scripts, as the window does them: `fatigue`,
// `crew`, `replace`, `restore-default`, `backups`.
QList<Command> actionCommands();
