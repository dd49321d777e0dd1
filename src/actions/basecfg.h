#pragma once

#include "actions/gamefiles.h"
#include "storage/result.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class GameEdit;

// What a click on the base configuration pages does to the file. Each call
// takes plain values; a change returns the edit's failure when it stops.

namespace Loadout {
using Group = GameFiles::Torpedo::Group;
// The periods of a boat type: its years, up to the first missing one.
QStringList periods(GameEdit &edit, GameFiles::Boat boat);
// A group's count as stored.
QString count(GameEdit &edit, GameFiles::Boat boat, Group group);
// The stored type code of a slot ("" when none).
QString slotType(GameEdit &edit, GameFiles::Boat boat, int period, Group group, int slot);
Result<void> setSlotType(GameEdit &edit, GameFiles::Boat boat, int period, Group group, int slot, int type);
// Stores the count of the reserve or the external group as `text`; its
// first `n` slots that are empty get type 0; the reserve's slots from `n`
// on are emptied.
Result<void> setCount(GameEdit &edit, GameFiles::Boat boat, int period, Group group, const QString &text, int n);
} // namespace Loadout

namespace DeckGuns {
struct Gun {
    QString year;
    QString month;
    std::array<QString, 4> stocks; // AP, HE, SS, AA; empty: the gun has none
};
Gun read(GameEdit &edit, int gun);
Result<void> setYear(GameEdit &edit, int gun, const QString &year);
Result<void> setMonth(GameEdit &edit, int gun, const QString &month);
Result<void> setStock(GameEdit &edit, int gun, int kind, const QString &stock);
} // namespace DeckGuns

namespace EquipmentDates {
// The names of the pieces of a category.
QStringList pieces(GameEdit &edit, int category);
// Sets the year of every piece of the category that has one.
Result<void> setYear(GameEdit &edit, int category, const QString &year);
} // namespace EquipmentDates

namespace FatigueSwitch {
// Crew fatigue off: every coefficient there is set to zero, the marker and
// its neighbours to -5.
Result<void> switchOff(GameEdit &edit);
// Back to the game's defaults.
Result<void> restoreDefault(GameEdit &edit);
// Whether fatigue is off, from the marker; nothing when the marker is
// missing or no number.
std::optional<bool> isOff(GameEdit &edit);
// The default base configuration back from the pack beside the game.
Result<void> restoreDefaultBasicCfg(GameEdit &edit);
} // namespace FatigueSwitch
