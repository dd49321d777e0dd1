#include "replacements.h"

#include "actions/gameedit.h"

namespace Replacements {
bool apply(GameEdit &edit, Kind kind, int boat)
{
    const auto &r = GameFiles::Packs::replacement(kind);
    int first = r.first;
    if (r.perBoat) {
        if (boat < 0 || boat >= int(r.layout.size()))
            return false;
        first = boat;
    }
    const std::vector<PackBlock> blocks(r.layout.begin() + first, r.layout.begin() + first + r.count);
    return edit.replaceFromPack(QString::fromLatin1(r.pack), blocks);
}
} // namespace Replacements
