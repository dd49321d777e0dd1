/*
 * Carries out a replacement within the current action: the edit is given the action's words first,
 * then the files are replaced, and the player is told only if that went well.
 */
#include "replacing.h"

#include "actions/told.h"
#include "ui/workspace.h"

#include <algorithm>

namespace Replacing {
QString words(Replacements::Kind kind, std::optional<GameFiles::Boat> boat)
{
    namespace P = GameFiles::Packs;
    QString type;
    if (boat) {
        const auto &boats = P::boats();
        const auto at = std::find(boats.begin(), boats.end(), *boat);
        // The two lists must keep the same order: the boat at index 2 takes type 2. A boat not
        // listed leaves the prefix empty.
        if (at != boats.end())
            type = P::boatTypes().at(int(at - boats.begin())) + u' ';
    }
    switch (kind) {
    case P::ArmourRaise: return type + QStringLiteral("装甲加强");
    case P::ArmourRestore: return type + QStringLiteral("恢复默认装甲");
    case P::SpeedRaise: return type + QStringLiteral("水面速度提升为40节");
    case P::SpeedRestore: return type + QStringLiteral("恢复默认速度");
    case P::TorpedoRaise: return QStringLiteral("加强鱼雷威力");
    case P::TorpedoRestore: return QStringLiteral("恢复鱼雷威力");
    case P::DefaultBasicCfg: return QStringLiteral("恢复默认的 Basic.cfg");
    }
    return QString();
}

void apply(Workspace &ws, Replacements::Kind kind, std::optional<GameFiles::Boat> boat)
{
    ws.edit().describe(words(kind, boat));
    if (Replacements::apply(ws.edit(), kind, boat).ok()) {
        const Told told = Done::replaced(kind);
        // MsgBox saves the edit first, and shows no box when that save fails.
        ws.MsgBox(told.text(), told.caption());
    }
}
} // namespace Replacing
