/*
 * Gathers each command's definition into one list, built on the first call and kept until the
 * program ends, so the pointers and references handed out stay valid.
 */
#include "registry.h"

// Each defined in its own file.
Command windowCommand();
Command fatigueCommand();
Command crewCommand();
Command replaceCommand();
Command restoreDefaultCommand();
Command backupsCommand();
Command changesCommand();
Command historyCommand();
Command iniCommand();

namespace Registry {

const QList<Command> &commands()
{
    static const QList<Command> all{windowCommand(),  fatigueCommand(), crewCommand(),
                                    replaceCommand(), restoreDefaultCommand(), backupsCommand(),
                                    changesCommand(), historyCommand(), iniCommand()};
    return all;
}

const Command &window() { return commands().first(); }

const Command *find(const QString &name)
{
    // The window's name is empty, so an empty word finds nothing rather than the window.
    for (const Command &c : commands())
        if (!c.name.isEmpty() && c.name == name)
            return &c;
    return nullptr;
}

} // namespace Registry
