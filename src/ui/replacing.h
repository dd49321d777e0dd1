#pragma once

#include "actions/replacements.h"

class Workspace;

// The buttons that replace whole game files with the raised or the default
// copies from a pack beside the game, on whichever page they stand: the
// speed (潜艇), the hull armour and the torpedo power (武器).
namespace Replacing {
// One button: its replacement and the message once the files are in place.
struct Button {
    Replacements::Kind kind;
    const char *prompt;
    const char *title;
};

extern const Button armourUp;
extern const Button armourBack;
extern const Button speedUp;
extern const Button speedBack;
extern const Button torpedoUp;
extern const Button torpedoBack;

// Replaces the button's files for the boat type (none where the button has
// no list), then tells the player; a failure was told instead.
void apply(Workspace &ws, const Button &button, std::optional<GameFiles::Boat> boat = std::nullopt);
} // namespace Replacing
