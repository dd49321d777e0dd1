#include "replacing.h"

#include "actions/told.h"
#include "ui/workspace.h"

namespace Replacing {
void apply(Workspace &ws, Replacements::Kind kind, std::optional<GameFiles::Boat> boat)
{
    if (Replacements::apply(ws.edit(), kind, boat)) {
        const Told told = Done::replaced(kind);
        ws.MsgBox(told.text(), told.caption());
    }
}
} // namespace Replacing
