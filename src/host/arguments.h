#pragma once

#include <QStringList>

// The program's arguments as the user typed them. On Windows they are read
// as Unicode from the system, since argv holds them in the ANSI code page,
// which cannot hold every name (a Chinese folder on a Western system).
QStringList commandLineArguments(int argc, char **argv);
// The arguments of the last commandLineArguments() that are no text in the
// encoding of names here (on Linux, bytes that are no UTF-8: a GBK name), as
// their bytes escaped: such an argument cannot be taken as a name without
// changing it, and is refused.
const QStringList &untakenArguments();

// A window program on Windows has no console of its own: the commands and
// --help print to the console they were started from, or to the pipe or file
// that stands for it. Elsewhere nothing to do.
void useParentConsole();

// Arguments as one Windows command line that splits back into them (for a
// new start of the program, as administrator).
QString windowsCommandLine(const QStringList &arguments);
