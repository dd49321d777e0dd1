/*
 * Routes a script's arguments to the ini command or to the editor's actions.
 */
#include "scriptcommand.h"

#include "host/commands.h"
#include "host/inicli.h"

bool isScriptCommand(const QStringList &arguments)
{
    return !arguments.isEmpty() && (arguments[0] == QLatin1String("ini") || isActionCommand(arguments[0]));
}

int runScriptCommand(const QStringList &arguments)
{
    if (!isScriptCommand(arguments))
        return 2;
    // The ini command gets its arguments without the leading "ini"; actions keep their name.
    return arguments[0] == QLatin1String("ini") ? runIniCommand(arguments.mid(1)) : runActionCommand(arguments);
}
