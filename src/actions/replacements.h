#pragma once

#include "actions/gamefiles.h"
#include "storage/result.h"

#include <optional>

class GameEdit;

namespace Replacements {
using Kind = GameFiles::Packs::Kind;
// Replaces the game files of a replacement from its pack as one change; for
// the armour and speed packs the files of boat type `boat`. When there is
// none, or the packs do not hold that boat type, a failure that is neither
// told nor kept by the edit: nothing was done, and the action goes on.
Result<void> apply(GameEdit &edit, Kind kind, std::optional<GameFiles::Boat> boat = std::nullopt);
} // namespace Replacements
