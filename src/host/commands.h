#pragma once

#include <QStringList>

// The editor's actions for scripts: `fatigue`, `crew`, `replace`,
// `restore-default`. `arguments` starts with the command's name. Returns the
// exit status: 0 done, 1 the action failed (told on stderr), 2 a usage error.
int runActionCommand(const QStringList &arguments);

// Whether `name` is one of those commands.
bool isActionCommand(const QString &name);

// The commands' usage, for --help.
QString actionCommandsUsage();
