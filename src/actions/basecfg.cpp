#include "basecfg.h"

#include "actions/gameedit.h"
#include "actions/replacements.h"
#include "profile/numbers.h"

namespace T = GameFiles::Torpedo;

namespace Loadout {
QStringList periods(GameEdit &edit, GameFiles::Boat boat)
{
    QStringList years;
    for (int i = 0; i < T::maxPeriods; ++i) {
        const QString year = edit.get(T::section(boat), T::yearKey(i), GameFiles::basicCfg);
        if (year.isEmpty())
            break;
        years << year;
    }
    return years;
}

QString count(GameEdit &edit, GameFiles::Boat boat, Group group)
{
    return edit.get(T::section(boat), T::countKey(group), GameFiles::basicCfg);
}

QString slotType(GameEdit &edit, GameFiles::Boat boat, int period, Group group, int slot)
{
    return edit.get(T::section(boat), T::slotKey(group, period, slot), GameFiles::basicCfg);
}

bool setSlotType(GameEdit &edit, GameFiles::Boat boat, int period, Group group, int slot, int type)
{
    return edit.set(T::section(boat), T::slotKey(group, period, slot), QString::number(type), GameFiles::basicCfg);
}

bool setCount(GameEdit &edit, GameFiles::Boat boat, int period, Group group, const QString &text, int n)
{
    const QString section = T::section(boat);
    if (!edit.set(section, T::countKey(group), text, GameFiles::basicCfg))
        return false;
    for (int s = 0; s < n; ++s) {
        const QString key = T::slotKey(group, period, s);
        if (edit.get(section, key, GameFiles::basicCfg).isEmpty() &&
            !edit.set(section, key, QStringLiteral("0"), GameFiles::basicCfg))
            return false;
    }
    if (group != T::Reserve)
        return !edit.failed();
    for (int s = n; s <= T::maxReserveSlot; ++s) {
        const QString key = T::slotKey(group, period, s);
        if (!edit.get(section, key, GameFiles::basicCfg).isEmpty() && !edit.set(section, key, QString(), GameFiles::basicCfg))
            return false;
    }
    return !edit.failed();
}
} // namespace Loadout

namespace DeckGuns {
namespace G = GameFiles::DeckGun;

Gun read(GameEdit &edit, int gun)
{
    Gun g;
    const QString section = G::section(gun);
    g.year = edit.get(section, G::yearKey, GameFiles::basicCfg);
    g.month = edit.get(section, G::monthKey, GameFiles::basicCfg);
    for (int k = 0; k < int(g.stocks.size()); ++k)
        g.stocks[k] = edit.get(section, G::shellKeys[k], GameFiles::basicCfg);
    return g;
}

bool setYear(GameEdit &edit, int gun, const QString &year)
{
    return edit.set(G::section(gun), G::yearKey, year, GameFiles::basicCfg);
}

bool setMonth(GameEdit &edit, int gun, const QString &month)
{
    return edit.set(G::section(gun), G::monthKey, month, GameFiles::basicCfg);
}

bool setStock(GameEdit &edit, int gun, int kind, const QString &stock)
{
    return edit.set(G::section(gun), G::shellKeys[kind], stock, GameFiles::basicCfg);
}
} // namespace DeckGuns

namespace EquipmentDates {
namespace E = GameFiles::Equipment;

QStringList pieces(GameEdit &edit, int category)
{
    QStringList names;
    for (const QString &n : E::pieceNumbers(category)) {
        const QString name = edit.get(E::section(category), E::nameKey(n), GameFiles::basicCfg);
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

bool setYear(GameEdit &edit, int category, const QString &year)
{
    const QString section = E::section(category);
    for (const QString &n : E::pieceNumbers(category)) {
        const QString key = E::yearKey(category, n);
        if (edit.get(section, key, GameFiles::basicCfg).isEmpty())
            continue;
        if (!edit.set(section, key, year, GameFiles::basicCfg))
            return false;
    }
    return !edit.failed();
}
} // namespace EquipmentDates

namespace FatigueSwitch {
namespace F = GameFiles::Fatigue;

namespace {
// Writes `value` to each key of the list that the section holds.
bool rewriteExisting(GameEdit &edit, const QStringList &keys, const QString &value)
{
    for (const QString &key : keys) {
        if (!edit.has(F::section, key, GameFiles::basicCfg))
            continue;
        if (!edit.set(F::section, key, value, GameFiles::basicCfg))
            return false;
    }
    return !edit.failed();
}

// The key lists never change: made once, not at every press.
const QStringList &regularKeys()
{
    static const QStringList keys = F::pairKeys("RegularFactor");
    return keys;
}
const QStringList &specificKeys()
{
    static const QStringList keys = F::pairKeys("SpecificFactor");
    return keys;
}
const QStringList &weatherKeys()
{
    static const QStringList keys = F::weatherKeys();
    return keys;
}
} // namespace

bool switchOff(GameEdit &edit)
{
    edit.describe(QStringLiteral("关闭船员疲劳"));
    static const QStringList moraleKeys = F::pairKeys("SpecificFactor", 6, 7);
    return rewriteExisting(edit, regularKeys(), QStringLiteral("0.00")) &&
           rewriteExisting(edit, specificKeys(), QStringLiteral("0.00")) &&
           rewriteExisting(edit, weatherKeys(), QStringLiteral("0.00")) &&
           rewriteExisting(edit, moraleKeys, QStringLiteral("-5"));
}

bool restoreDefault(GameEdit &edit)
{
    edit.describe(QStringLiteral("开启船员疲劳"));
    if (!rewriteExisting(edit, weatherKeys(), QStringLiteral("0.02")) ||
        !rewriteExisting(edit, regularKeys(), QStringLiteral("0.001")))
        return false;
    for (const F::Default &d : F::defaults())
        if (!edit.set(F::section, QLatin1String(d.key), QLatin1String(d.value), GameFiles::basicCfg))
            return false;
    return true;
}

std::optional<bool> isOff(GameEdit &edit)
{
    const auto marker = Numbers::parseNumber(edit.get(F::section, F::markerKey, GameFiles::basicCfg));
    if (!marker)
        return std::nullopt;
    return *marker != F::markerDefault;
}

bool restoreDefaultBasicCfg(GameEdit &edit)
{
    edit.describe(QStringLiteral("恢复默认的 Basic.cfg"));
    return Replacements::apply(edit, GameFiles::Packs::DefaultBasicCfg);
}
} // namespace FatigueSwitch
