#pragma once

#include "host/settings.h"

#include <QStringList>

#include <optional>

// The program's command line: the window's options and every command, from
// one registry, read by one parser. `arguments` are argv's, the program's
// name first.
namespace CommandLine {

// Whether the arguments name a command rather than the window.
bool isCommand(const QStringList &arguments);

// What is left to do once the command line is read.
struct Outcome {
    std::optional<Settings> window; // open the window with these
    int status = 0;                 // else the program ends with this
};
// Runs a command, answers --help or --version, or tells a usage error (on
// the console the program was started from, exit 2); for the window, its
// settings. Exit statuses: 0 done, 1 failed and nothing changed, 2 usage,
// 3 changed but the disk did not confirm it.
Outcome run(const QStringList &arguments);

// The window's settings: nothing when the run ends here, with `*print` set
// for --help and --version (exit 0), with `*error` set for a mistake (exit 2).
// Qt's own window options (-platform, -style, …) are let through for
// QApplication.
std::optional<Settings> windowSettings(const QStringList &arguments, QString *error, QString *print = nullptr);

} // namespace CommandLine
