#pragma once

#include "actions/gamefiles.h"

class GameEdit;

namespace Replacements {
using Kind = GameFiles::Packs::Kind;
// Replaces the game files of a replacement from its pack as one change; for
// the armour and speed packs the files of boat type `boat` (0..7). False
// with no failure when there is no such boat type.
bool apply(GameEdit &edit, Kind kind, int boat = -1);
} // namespace Replacements
