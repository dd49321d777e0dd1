#pragma once

#include <QString>

struct Command;

// The help, made from the registry's commands alone.
namespace Help {
// Of one command: its forms, its options, its notes.
QString of(const Command &command);
// Of the program: the window's options and every command in brief.
QString full();
} // namespace Help
