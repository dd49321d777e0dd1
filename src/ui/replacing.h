#pragma once

#include "actions/replacements.h"

class Workspace;

// The buttons that replace whole game files with the raised or the default
// copies from a pack beside the game, on whichever page they stand: the
// speed (潜艇), the hull armour and the torpedo power (武器).
namespace Replacing {
// Replaces the kind's files for the boat type (none where the button has
// no list), then tells the player; a failure was told instead.
void apply(Workspace &ws, Replacements::Kind kind, std::optional<GameFiles::Boat> boat = std::nullopt);
// What the replacement does, in the player's words ("IXB 装甲加强").
QString words(Replacements::Kind kind, std::optional<GameFiles::Boat> boat = std::nullopt);
} // namespace Replacing
