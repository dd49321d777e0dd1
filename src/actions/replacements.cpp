#include "replacements.h"

#include "actions/gameedit.h"

namespace Replacements {
bool apply(GameEdit &edit, Kind kind, std::optional<GameFiles::Boat> boat)
{
    const auto &r = GameFiles::Packs::replacement(kind);
    int first = r.first;
    if (r.perBoat) {
        const auto block = boat ? GameFiles::Packs::blockOf(*boat) : std::nullopt;
        if (!block || *block >= int(r.layout.size()))
            return false;
        first = *block;
    }
    const std::vector<PackBlock> blocks(r.layout.begin() + first, r.layout.begin() + first + r.count);
    return edit.replaceFromPack(QString::fromLatin1(r.pack), blocks);
}
} // namespace Replacements
