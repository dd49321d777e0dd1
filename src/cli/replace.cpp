/*
 * Builds the command that swaps game files for those in the packs. replaceCommand() lists the
 * forms, choices() turns each into a raise and a restore handler bound to one pack kind, and
 * replace() runs the chosen one through changeGame(). The words thus settle the kind, and only the
 * boat is left to read from the arguments.
 */
#include "cli/action.h"
#include "cli/command.h"

#include "actions/gamefiles.h"
#include "actions/replacements.h"
#include "actions/told.h"

namespace {
using K = GameFiles::Packs::Kind;

// One of a boat type's files (every type's when BOAT is left out), or the
// torpedoes, replaced from the packs.
int replace(const Call &call, K kind)
{
    std::optional<GameFiles::Boat> boat;
    if (!call.arguments.isEmpty()) {
        const QStringList &boats = GameFiles::Packs::boatTypes();
        // The index links the two lists: boatAt(i) has to mean the type that boatTypes() names at
        // i.
        for (int i = 0; i < boats.size(); ++i)
            if (boats[i].compare(call.arguments[0], Qt::CaseInsensitive) == 0)
                boat = GameFiles::Packs::boatAt(i);
        // Stops before changeGame(), as an empty `boat` would otherwise pass a mistyped name off
        // as every type.
        if (!boat)
            return call.usageError(
                QStringLiteral("没有这种潜艇型号：%1（可以是 %2）").arg(call.arguments[0], boats.join(u' ')));
    }
    return changeGame(
        call, [&](GameEdit &edit) { return Replacements::apply(edit, kind, boat); }, Done::replaced(kind).text());
}

// The words that choose the pack: what, then raise or restore.
QList<Verb::Choice> choices(const QList<std::tuple<const char *, K, K>> &forms)
{
    QList<Verb::Choice> out;
    for (const auto &[what, raise, restore] : forms) {
        // The kind is copied into the handler, which outlives `forms`.
        out.append({{QString::fromLatin1(what), QStringLiteral("raise")}, [k = raise](const Call &c) { return replace(c, k); }});
        out.append({{QString::fromLatin1(what), QStringLiteral("restore")}, [k = restore](const Call &c) { return replace(c, k); }});
    }
    return out;
}
} // namespace

Command replaceCommand()
{
    return {
        {{choices({{"armour", K::ArmourRaise, K::ArmourRestore}, {"speed", K::SpeedRaise, K::SpeedRestore}}),
          {QStringLiteral("BOAT")},
          QStringLiteral("用包里的文件替换一种潜艇的装甲（armour）或速度（speed）文件：加强（raise）或恢复（restore）。BOAT：%1")
              .arg(GameFiles::Packs::boatTypes().join(u' '))},
         {choices({{"torpedo", K::TorpedoRaise, K::TorpedoRestore}}), {},
          QStringLiteral("用包里的文件加强（raise）或恢复（restore）鱼雷威力")}},
        Options::onGame()};
}
