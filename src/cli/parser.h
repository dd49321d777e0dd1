#pragma once

#include "cli/command.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// A mistake in a command line, told in the player's words; its kind is what
// a caller decides on.
struct UsageError {
    enum class Kind {
        Option,          // unknown, a switch with a value, a value missing, empty or not a choice
        MissingArgument, // a word or an argument left out
        UnknownCommand,  // a word that is none of the verb's
        ExtraArguments,  // more arguments than the form takes
    };
    Kind kind;
    QString text;
};

// The command line of one command, read against its verbs and options.
struct Parsed {
    QStringList words, arguments;
    QMap<QString, QString> options;
    const Verb::Choice *choice = nullptr; // the verb's words as given, and their handler
    bool help = false;
    std::optional<UsageError> error;
};

// `args` are the words after the command's name (after the program's, for
// the window). Read here, not by Qt's parser: a key, a value or a career's
// name may look like an option, and "--" ends the options.
Parsed parse(const Command &command, const QStringList &args);
