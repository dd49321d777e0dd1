#include "replacements.h"

#include "actions/gameedit.h"

namespace Replacements {
namespace {
// The entry's words: "IXB 装甲加强".
QString words(Kind kind, std::optional<GameFiles::Boat> boat)
{
    using K = GameFiles::Packs::Kind;
    QString name;
    const auto &boats = GameFiles::Packs::boats();
    for (size_t i = 0; boat && i < boats.size(); ++i)
        if (boats[i] == *boat)
            name = GameFiles::Packs::boatTypes().value(qsizetype(i)) + u' ';
    switch (kind) {
    case K::ArmourRaise: return name + QStringLiteral("装甲加强");
    case K::ArmourRestore: return name + QStringLiteral("恢复默认装甲");
    case K::SpeedRaise: return name + QStringLiteral("速度加强");
    case K::SpeedRestore: return name + QStringLiteral("恢复默认速度");
    case K::TorpedoRaise: return QStringLiteral("鱼雷威力加强");
    case K::TorpedoRestore: return QStringLiteral("恢复鱼雷威力");
    case K::DefaultBasicCfg: return QStringLiteral("恢复默认的 Basic.cfg");
    }
    return QString();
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
        first = *block;
    }
    const std::vector<PackBlock> blocks(r.layout.begin() + first, r.layout.begin() + first + r.count);
    return edit.replaceFromPack(QString::fromLatin1(r.pack), blocks);
}
} // namespace Replacements
