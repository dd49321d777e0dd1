#pragma once

#include <QStringList>

// The program's arguments as the user typed them. On Windows they are read
// as Unicode from the system, since argv holds them in the ANSI code page,
// which cannot hold every name (a Chinese folder on a Western system).
QStringList commandLineArguments(int argc, char **argv);
