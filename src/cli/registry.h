#pragma once

#include "cli/command.h"

#include <QList>

// Every command the program knows, in the order the help lists them. A
// command is made the first time it is asked for and kept: a window's start
// makes only the window's, a command only its own. Read from the main
// thread, before anything else runs.
namespace Registry {
// All of them, the window's first (its name is empty): for the full help.
const QList<const Command *> &commands();
// The window's options and its one argument.
const Command &window();
// A command for scripts by its name; nothing for any other word.
const Command *find(const QString &name);
} // namespace Registry
