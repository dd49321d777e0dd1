#pragma once

#include "cli/command.h"

#include <QList>

// Every command the program knows, in the order the help lists them.
namespace Registry {
// The window's first (its name is empty).
const QList<Command> &commands();
// The window's options and its one argument.
const Command &window();
// A command for scripts by its name; nothing for any other word.
const Command *find(const QString &name);
} // namespace Registry
