/*
 * Switches crew fatigue off, restores its default, or prints which of the two holds. The two
 * changes hand a FatigueSwitch function and a closing message to changeGame, while status asks
 * inside withAction and prints one word for a script.
 */
#include "cli/action.h"
#include "cli/command.h"

#include "actions/basecfg.h"
#include "actions/told.h"

#include <cstdio>

namespace {
int status(const Call &call)
{
    return withAction(call, true, [](Action &action) {
        const auto off = FatigueSwitch::isOff(action.edit());
        if (action.edit().failed())
            return 1;
        // No value from isOff prints "unknown" and still exits with 0; a failed read has already
        // returned 1 above.
        std::puts(!off ? "unknown" : *off ? "off" : "on");
        return 0;
    });
}

int off(const Call &call) { return changeGame(call, FatigueSwitch::switchOff, Done::fatigueOff.text()); }

int on(const Call &call) { return changeGame(call, FatigueSwitch::restoreDefault, Done::fatigueDefault.text()); }
} // namespace

Command fatigueCommand()
{
    return {
        {{{{{"off"}, off}, {{"on"}, on}, {{"status"}, status}},
          {},
          QStringLiteral("关闭船员疲劳（off）、恢复默认的疲劳度（on），或者查看现在是哪一种（status）")}},
        Options::onGame()};
}
