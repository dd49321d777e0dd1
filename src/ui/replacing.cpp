#include "replacing.h"

#include "ui/workspace.h"

namespace Replacing {
using K = GameFiles::Packs::Kind;
const Button armourUp{K::ArmourRaise, "装甲已经加强", "修改器"};
const Button armourBack{K::ArmourRestore, "已经恢复默认装甲", "修改器"};
const Button speedUp{K::SpeedRaise, "修改成功", "注意"};
const Button speedBack{K::SpeedRestore, "恢复成功", "注意"};
const Button torpedoUp{K::TorpedoRaise, "鱼雷威力已加强，请小心使用鱼雷", "修改器"};
const Button torpedoBack{K::TorpedoRestore, "已经恢复鱼雷威力", "修改器"};

void apply(Workspace &ws, const Button &button, std::optional<GameFiles::Boat> boat)
{
    if (Replacements::apply(ws.edit(), button.kind, boat))
        ws.MsgBox(QString::fromUtf8(button.prompt), QString::fromUtf8(button.title));
}
} // namespace Replacing
