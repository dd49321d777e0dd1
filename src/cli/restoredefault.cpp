/*
 * Defines a command without words or arguments, whose one handler hands
 * FatigueSwitch::restoreDefaultBasicCfg to changeGame() as the edit to run.
 */
#include "cli/action.h"
#include "cli/command.h"

#include "actions/basecfg.h"
#include "actions/told.h"

namespace {
int restoreDefault(const Call &call)
{
    return changeGame(call, FatigueSwitch::restoreDefaultBasicCfg, Done::basicCfgRestored.text());
}
} // namespace

Command restoreDefaultCommand()
{
    return {
        {{{{{}, restoreDefault}}, {}, QStringLiteral("用 bakset.dat 里的默认 basic.cfg 恢复")}},
        Options::onGame()};
}
