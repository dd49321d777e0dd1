#pragma once

#include "actions/gamefiles.h"

#include <QString>

// What the player is told once an action is done: the window's box (prompt
// and title), and the same prompt on a command's standard output. One table,
// so that the window and the commands never tell the same change in two ways.
struct Told {
    const char *prompt;
    const char *title;

    QString text() const { return QString::fromUtf8(prompt); }
    QString caption() const { return QString::fromUtf8(title); }
};

namespace Done {
inline constexpr Told fatigueOff{"恭喜你现在船员不会疲劳了", "修改器"};
inline constexpr Told fatigueDefault{"已经恢复默认的疲劳度", "修改器"};
inline constexpr Told crewInvincible{"船员无敌只代表累计轻微伤害不会死亡", "注意"};
inline constexpr Told crewRestored{"已经恢复原始数据", "注意"};
inline constexpr Told filesRestored{"已经恢复 %1 个文件", "修改器"}; // %1: how many
// The window asks first and then tells only what the fatigue switch says; a
// command that asked nothing says what it did.
inline constexpr Told basicCfgRestored{"已经恢复默认的Basic.cfg文件", "修改器"};

// After a whole-file replacement from the packs.
inline Told replaced(GameFiles::Packs::Kind kind)
{
    using K = GameFiles::Packs::Kind;
    switch (kind) {
    case K::ArmourRaise: return {"装甲已经加强", "修改器"};
    case K::ArmourRestore: return {"已经恢复默认装甲", "修改器"};
    case K::SpeedRaise: return {"修改成功", "注意"};
    case K::SpeedRestore: return {"恢复成功", "注意"};
    case K::TorpedoRaise: return {"鱼雷威力已加强，请小心使用鱼雷", "修改器"};
    case K::TorpedoRestore: return {"已经恢复鱼雷威力", "修改器"};
    case K::DefaultBasicCfg: return basicCfgRestored;
    }
    return {"", ""};
}
} // namespace Done
