#pragma once

#include "host/settings.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>

// What a command line is made of: a command (the window's, or one of the
// editor's commands for scripts) has its name, its forms (verbs) and its
// options. The help, the usage errors and the dispatch are made from these
// objects alone, so a new command is written once.

// An option: `--name VALUE` or `--name=VALUE`, or a switch when `value` is
// empty. A value made of choices ("0|1") accepts only them.
struct Option {
    QString name;             // without its dashes
    QString value = {};       // the value's name in the help: DIR, NAME, 0|1
    QString description = {}; // "%DOCUMENTS%" stands for the documents folder
    QChar shortName = {};     // -h, -v
    bool hidden = false; // taken, not shown (Qt's own window options)

    QStringList choices() const { return value.contains(u'|') ? value.split(u'|') : QStringList(); }
};

// One run of a verb, as parsed: what its handler gets. The verb's words
// chose the handler; they stay here only as what the script said, the
// history's words for a change that did not name itself.
struct Call {
    QString command;                // the command's name: "fatigue"
    QStringList words;              // the verb's words as given: {"armour", "raise"}
    QStringList arguments;          // the rest, in the order given
    QMap<QString, QString> options; // given options by name, switches with an empty value
    Settings settings;              // options and environment, resolved
    QStringList commandLine;        // everything after the program's name

    // "saltmere-edit COMMAND: text" on stderr.
    void error(const QString &text) const;
    // A usage error after parsing (a value that is no number, a name that
    // is no boat): told as the parser tells its own; returns 2.
    int usageError(const QString &text) const;
    // The message the window shows for the same action, on stdout.
    void done(const QString &text) const;
};

using Handler = std::function<int(const Call &call)>;

// A form of a command: its words, then its arguments by their names in the
// help: "RUN", "[RUN]" (may be left out), "[FILE...]" (any number). Words
// that choose among several actions ("off|on|status") are one form in the
// help with a handler for each choice, so no handler reads its words again.
struct Verb {
    struct Choice {
        QStringList words; // one choice for each of the form's words: {"armour", "raise"}
        Handler run;
    };
    QList<Choice> choices; // every choice of words, each with its handler
    QStringList arguments;
    QString description;

    // The words as the help shows them: the choices at each place, "off|on|status".
    QList<QStringList> words() const;
    QString synopsis() const;
};

struct Command {
    QList<Verb> verbs;
    QList<Option> options;
    // More help after the options (output formats): a heading after the
    // command's name ("list RUN") and its text.
    QList<std::pair<QString, QString>> notes = {};
    // Its arguments are free text (a key, a value that may begin with "-"):
    // options come only before the first of them.
    bool textArguments = false;
    // Given by the registry, which lists each command by it; empty for the window.
    QString name = {};
};

// Text as UTF-8, at once.
void printText(std::FILE *to, const QString &text);

// A mistake in the command line (of the window when `command` is empty),
// with the pointer to the help, on stderr: the one way usage errors are
// told, by the parser and by a handler alike. Returns 2, their exit status.
int usageError(const QString &command, const QString &text);

// The options several commands share.
namespace Options {
Option help();
Option gameDir();
Option careersDir();
Option codePage();
// For the commands that can change careers.
Option evenIfRunning();
// What every command on a game takes: help, game-dir, careers-dir, codepage.
QList<Option> onGame();
} // namespace Options
