#pragma once

#include <QStringList>

// Whether the arguments (after the program's name) are a script command:
// `ini …` or one of the editor's actions.
bool isScriptCommand(const QStringList &arguments);

// Runs a script command; returns its exit status (0 done, 1 failed and
// nothing changed, 2 usage, 3 changed but the disk did not confirm it).
// The one entry of every program that runs them.
int runScriptCommand(const QStringList &arguments);
