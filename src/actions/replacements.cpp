/*
 * Replaces game files with blocks of a pack, as one described change. The replacement's table
 * gives the pack, the first block and the count; for a kind that differs per boat, the boat's own
 * block is the first.
 */
#include "replacements.h"

#include "actions/gameedit.h"

namespace Replacements {
namespace {
// The entry's words: "IXB 装甲加强".
QString words(Kind kind, std::optional<GameFiles::Boat> boat)
{
    QString type;
    const auto &boats = GameFiles::Packs::boats();
    for (size_t i = 0; boat && i < boats.size(); ++i)
        if (boats[i] == *boat)
            type = GameFiles::Packs::boatTypes().value(qsizetype(i));
    return replacementWords(kind, type);
}
} // namespace

Result<void> apply(GameEdit &edit, Kind kind, std::optional<GameFiles::Boat> boat)
{
    edit.describe(words(kind, boat));
    const auto &r = GameFiles::Packs::replacement(kind);
    int first = r.first;
    if (r.perBoat) {
        const auto block = boat ? GameFiles::Packs::blockOf(*boat) : std::nullopt;
        if (!block || *block >= int(r.layout.size()))
            return Error{Error::Kind::Other, QString::fromLatin1(r.pack), QString()};
        // With a first block of 3 and a count of 2, layout entries 3 and 4 are replaced.
        first = *block;
    }
    const std::vector<PackBlock> blocks(r.layout.begin() + first, r.layout.begin() + first + r.count);
    return edit.replaceFromPack(QString::fromLatin1(r.pack), blocks);
}
} // namespace Replacements
