/*
 * Turns each action of the base configuration pages into reads and writes of single keys in
 * basicCfg, all through the GameEdit the caller passes in. The file is the only state; what is
 * kept here is constant key lists. A change of several keys stops at its first failed write and
 * returns that failure, with the earlier keys already handed to the edit. Reads yield a plain
 * value with no failure of their own, so the loops that skip keys by what they read end with
 * edit.status(), which reports a read that failed on the way.
 */
#include "basecfg.h"

#include "actions/gameedit.h"
#include "actions/replacements.h"
#include "profile/numbers.h"

namespace T = GameFiles::Torpedo;

namespace Loadout {
// Stopping at the first gap keeps an index in the list equal to the period number that slotKey()
// takes: with years at 0, 1 and 3 the list holds two, and period 3 is not offered.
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

// The key has no period in it: one count serves all periods of the boat, while slot types are
// stored per period.
QString count(GameEdit &edit, GameFiles::Boat boat, Group group)
{
    return edit.get(T::section(boat), T::countKey(group), GameFiles::basicCfg);
}

QString slotType(GameEdit &edit, GameFiles::Boat boat, int period, Group group, int slot)
{
    return edit.get(T::section(boat), T::slotKey(group, period, slot), GameFiles::basicCfg);
}

Result<void> setSlotType(GameEdit &edit, GameFiles::Boat boat, int period, Group group, int slot, int type)
{
    return edit.set(T::section(boat), T::slotKey(group, period, slot), QString::number(type), GameFiles::basicCfg);
}

// `text` is stored as given and never compared with `n`, so the caller must pass a matching pair.
// Only the slots of `period` are adjusted.
Result<void> setCount(GameEdit &edit, GameFiles::Boat boat, int period, Group group, const QString &text, int n)
{
    const QString section = T::section(boat);
    if (auto stored = edit.set(section, T::countKey(group), text, GameFiles::basicCfg); stored.failed())
        return stored;
    // Types already chosen stay: with n = 4 and slots 0 and 1 filled, only 2 and 3 get "0".
    for (int s = 0; s < n; ++s) {
        const QString key = T::slotKey(group, period, s);
        if (!edit.get(section, key, GameFiles::basicCfg).isEmpty())
            continue;
        if (auto stored = edit.set(section, key, QStringLiteral("0"), GameFiles::basicCfg); stored.failed())
            return stored;
    }
    if (group != T::Reserve)
        return edit.status();
    // The upper bound is inclusive. With n = 3, slots 3 to maxReserveSlot are emptied; an `n`
    // above maxReserveSlot leaves nothing to do.
    for (int s = n; s <= T::maxReserveSlot; ++s) {
        const QString key = T::slotKey(group, period, s);
        if (edit.get(section, key, GameFiles::basicCfg).isEmpty())
            continue;
        if (auto stored = edit.set(section, key, QString(), GameFiles::basicCfg); stored.failed())
            return stored;
    }
    // A read that failed wrote nothing more, but stopped the action.
    return edit.status();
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
    // Position k means the same shell in `stocks` and in shellKeys; setStock() relies on that
    // order too.
    for (int k = 0; k < int(g.stocks.size()); ++k)
        g.stocks[k] = edit.get(section, G::shellKeys[k], GameFiles::basicCfg);
    return g;
}

Result<void> setYear(GameEdit &edit, int gun, const QString &year)
{
    return edit.set(G::section(gun), G::yearKey, year, GameFiles::basicCfg);
}

Result<void> setMonth(GameEdit &edit, int gun, const QString &month)
{
    return edit.set(G::section(gun), G::monthKey, month, GameFiles::basicCfg);
}

// `kind` is an index into shellKeys, used unchecked: it must be 0 to 3, as in Gun::stocks.
Result<void> setStock(GameEdit &edit, int gun, int kind, const QString &stock)
{
    return edit.set(G::section(gun), G::shellKeys[kind], stock, GameFiles::basicCfg);
}
} // namespace DeckGuns

namespace EquipmentDates {
namespace E = GameFiles::Equipment;

QStringList pieces(GameEdit &edit, int category)
{
    QStringList names;
    // Numbers without a name are left out, so a position in the result is not a piece number.
    for (const QString &n : E::pieceNumbers(category)) {
        const QString name = edit.get(E::section(category), E::nameKey(n), GameFiles::basicCfg);
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

Result<void> setYear(GameEdit &edit, int category, const QString &year)
{
    const QString section = E::section(category);
    for (const QString &n : E::pieceNumbers(category)) {
        const QString key = E::yearKey(category, n);
        if (edit.get(section, key, GameFiles::basicCfg).isEmpty())
            continue;
        if (auto stored = edit.set(section, key, year, GameFiles::basicCfg); stored.failed())
            return stored;
    }
    return edit.status();
}
} // namespace EquipmentDates

namespace FatigueSwitch {
namespace F = GameFiles::Fatigue;

namespace {
// Writes `value` to each key of the list that the section holds.
Result<void> rewriteExisting(GameEdit &edit, const QStringList &keys, const QString &value)
{
    for (const QString &key : keys) {
        if (!edit.has(F::section, key, GameFiles::basicCfg))
            continue;
        if (auto stored = edit.set(F::section, key, value, GameFiles::basicCfg); stored.failed())
            return stored;
    }
    return edit.status();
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

Result<void> switchOff(GameEdit &edit)
{
    edit.describe(fatigueWords(true));
    static const QStringList moraleKeys = F::pairKeys("SpecificFactor", 6, 7);
    if (auto done = rewriteExisting(edit, regularKeys(), QStringLiteral("0.00")); done.failed())
        return done;
    if (auto done = rewriteExisting(edit, specificKeys(), QStringLiteral("0.00")); done.failed())
        return done;
    if (auto done = rewriteExisting(edit, weatherKeys(), QStringLiteral("0.00")); done.failed())
        return done;
    // Comes last: a key that is also in specificKeys() was given 0.00 above and has to end at -5.
    return rewriteExisting(edit, moraleKeys, QStringLiteral("-5"));
}

Result<void> restoreDefault(GameEdit &edit)
{
    edit.describe(fatigueWords(false));
    if (auto done = rewriteExisting(edit, weatherKeys(), QStringLiteral("0.02")); done.failed())
        return done;
    if (auto done = rewriteExisting(edit, regularKeys(), QStringLiteral("0.001")); done.failed())
        return done;
    // Written after the common values and without asking has(): a key in this table ends with its
    // own default even if a step above set it, and is stored even where the section lacks it.
    for (const F::Default &d : F::defaults())
        if (auto stored = edit.set(F::section, QLatin1String(d.key), QLatin1String(d.value), GameFiles::basicCfg);
            stored.failed())
            return stored;
    return {};
}

std::optional<bool> isOff(GameEdit &edit)
{
    const auto marker = Numbers::parseNumber(edit.get(F::section, F::markerKey, GameFiles::basicCfg));
    if (!marker)
        return std::nullopt;
    // Any number other than the default counts as off, not just the -5 that switchOff() writes.
    return *marker != F::markerDefault;
}

Result<void> restoreDefaultBasicCfg(GameEdit &edit)
{
    edit.describe(replacementWords(GameFiles::Packs::DefaultBasicCfg));
    return Replacements::apply(edit, GameFiles::Packs::DefaultBasicCfg);
}
} // namespace FatigueSwitch
