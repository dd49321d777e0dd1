/*
 * Formats what a command tells its caller and describes commands for the help. Results go to
 * standard output and mistakes to standard error, so a script can read the one without the other;
 * both pass through print() as UTF-8. The Options functions give the descriptions of options that
 * several commands share.
 */
#include "command.h"

#include <cstdio>

namespace {
void print(std::FILE *to, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
}
} // namespace

void Call::error(const QString &text) const
{
    print(stderr, QStringLiteral("saltmere-edit %1: %2\n").arg(command, text));
}

// The 2 is the exit status for wrong usage, so a command can return this result as its own.
int Call::usageError(const QString &text) const
{
    error(text);
    print(stderr, QStringLiteral("请运行 saltmere-edit %1 --help 查看用法\n").arg(command));
    return 2;
}

void Call::done(const QString &text) const { print(stdout, text + u'\n'); }

// The choices of one position are joined with a bar: {armour, speed}, {raise, restore} and BOAT
// give "armour|speed raise|restore BOAT".
QString Verb::synopsis() const
{
    QStringList parts;
    for (const QStringList &choices : words)
        parts << choices.join(u'|');
    return (parts + arguments).join(u' ');
}

namespace Options {
Option help() { return {QStringLiteral("help"), QString(), QStringLiteral("Displays help on commandline options."), u'h'}; }

Option gameDir()
{
    return {QStringLiteral("game-dir"), QStringLiteral("DIR"),
            QStringLiteral("The game folder (default: the working folder; env SALTMERE_GAME_DIR).")};
}

Option careersDir()
{
    return {QStringLiteral("careers-dir"), QStringLiteral("DIR"),
            QStringLiteral("The careers folder (env SALTMERE_CAREERS_DIR; default: Saltmere/data/cfg/Careers in the "
                           "documents folder, %DOCUMENTS%, or in the Wine prefix's when the game is inside one, or in "
                           "the Proton prefix of its Steam library that holds the careers, steamapps/compatdata/*/pfx/"
                           "drive_c/users/steamuser/Documents, when the game is in steamapps/common).")};
}

Option codePage()
{
    return {QStringLiteral("codepage"), QStringLiteral("NAME"),
            QStringLiteral("Code page of the profile files (default GBK; env SALTMERE_CODEPAGE).")};
}
} // namespace Options
