/*
 * Turns boat types, numbers and categories into the paths, section names and keys under which
 * actions find the game's values, and ties pack blocks to the files they replace. The functions
 * keep no state beyond constant tables, so call order does not matter. Places chosen in a list go
 * through the bounds-checked lookups first, and the typed value they give then picks a section, a
 * mode or a pack block. The lists of written folders and files at the end are derived from the
 * base configuration and the pack targets; GameSession probes those folders before it allows
 * changes.
 */
#include "gamefiles.h"

#include "storage/gamepaths.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace GameFiles {

// Built during static initialization, like the other strings at namespace scope here, so a static
// initializer in another source file must not rely on them.
const QString basicCfg = QStringLiteral("./data/Cfg/basic.cfg");

std::optional<Boat> boatAt(int index)
{
    // The check comes before the cast, which would otherwise make a Boat that no enumerator names.
    // boatCount has to grow with the enum.
    if (index < 0 || index >= boatCount)
        return std::nullopt;
    return Boat(index);
}

namespace Torpedo {
// The enumerator's value becomes part of the name: Boat::IXB is 6 and gives "SUBMARINE_AMMO6".
// Reordering the enum would point boats at other sections.
QString section(Boat boat) { return QStringLiteral("SUBMARINE_AMMO") + QString::number(int(boat)); }
QString yearKey(int period) { return QStringLiteral("Year") + QString::number(period); }

namespace {
// Both tables are indexed by Group and must keep its order. They differ only in the first entry,
// where the count is plural and the slot is not.
const char *const countKeys[groupCount] = {"ForeTubes", "ForeResIntern", "ForeResExtra", "ForeResExtern"};
const char *const slotWords[groupCount] = {"ForeTube", "ForeResIntern", "ForeResExtra", "ForeResExtern"};
} // namespace

QString countKey(Group group) { return QLatin1String(countKeys[group]); }
QString slotKey(Group group, int period, int slot)
{
    // Nothing separates the two numbers: period 1, slot 10 ends in "110". Names stay distinct
    // because a period up to maxPeriods (8) is one digit.
    return QLatin1String(slotWords[group]) + QString::number(period) + QString::number(slot);
}
} // namespace Torpedo

namespace DeckGun {
QString section(int gun) { return QStringLiteral("AMMO_TYPE") + QString::number(gun); }
const QString yearKey = QStringLiteral("Year");
const QString monthKey = QStringLiteral("Month");
const QStringList shellKeys = {QStringLiteral("AP"), QStringLiteral("HE"), QStringLiteral("SS"), QStringLiteral("AA")};
} // namespace DeckGun

namespace Equipment {
bool special(int category) { return category > 6; }
QString section(int category)
{
    // The 7 subtracted here belongs to the limit in special(): category 6 gives "EQUIP6", 7 gives
    // "SPECIAL0". Change both together.
    return special(category) ? QStringLiteral("SPECIAL") + QString::number(category - 7)
                             : QStringLiteral("EQUIP") + QString::number(category);
}
QStringList pieceNumbers(int category)
{
    QStringList numbers;
    for (int i = 0; i <= 9; ++i)
        numbers << QString::number(i);
    // One-digit and padded numbers are separate pieces, so "5" and "05" both appear and an
    // ordinary category yields 110 entries. For a special one the condition fails at once, leaving
    // ten.
    for (int i = 0; !special(category) && i <= 99; ++i)
        numbers << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    return numbers;
}
QString nameKey(const QString &piece) { return QStringLiteral("name") + piece; }
QString yearKey(int category, const QString &piece)
{
    return (special(category) ? QStringLiteral("year") : QStringLiteral("Year")) + piece;
}
} // namespace Equipment

namespace Fatigue {
const QString section = QStringLiteral("FATIGUE_COEF");
const QString markerKey = QStringLiteral("SpecificFactor60");
QStringList pairKeys(const char *prefix, int from, int to)
{
    QStringList keys;
    // The last digit is j and what precedes it is i, so 10 and 1 give "101" without clashing with
    // another pair. When `from` exceeds `to` the list is empty.
    for (int i = from; i <= to; ++i)
        for (int j = 0; j <= 1; ++j)
            keys << QLatin1String(prefix) + QString::number(i) + QString::number(j);
    return keys;
}

QStringList weatherKeys()
{
    QStringList keys;
    for (int i = 0; i <= 11; ++i)
        keys << QStringLiteral("BadWeather") + QString::number(i);
    return keys;
}

const std::vector<Default> &defaults()
{
    // Values are text, so they keep this exact spelling. The entry for SpecificFactor60 must stay
    // numerically equal to markerDefault. Not every name from pairKeys() or weatherKeys() has a
    // default: SpecificFactor01 and BadWeather0, for example, are absent.
    static const std::vector<Default> table = {
        {"SpecificFactor00", "0.01"},       {"SpecificFactor10", "0.01"},       {"SpecificFactor11", "0.01"},
        {"SpecificFactor20", "0.01"},       {"SpecificFactor21", "0.01"},       {"SpecificFactor30", "0.01"},
        {"SpecificFactor31", "0.00075"},    {"SpecificFactor40", "0.00075"},    {"SpecificFactor41", "0.01"},
        {"SpecificFactor50", "0.045"},      {"SpecificFactor51", "0.045"},      {"SpecificFactor60", "-0.0000003"},
        {"SpecificFactor61", "-0.0000003"}, {"SpecificFactor70", "-0.0000003"}, {"SpecificFactor71", "-0.0000003"},
        {"SpecificFactor80", "0.045"},      {"SpecificFactor81", "0.045"},      {"SpecificFactor90", "0.05"},
        {"SpecificFactor100", "0.05"},      {"SpecificFactor110", "0.02"},      {"SpecificFactor111", "0.02"},
        {"BadWeather1", "0.001"},           {"BadWeather2", "0.001"},           {"BadWeather4", "0.001"},
        {"BadWeather11", "0"},
    };
    return table;
}
} // namespace Fatigue

namespace Career {
const QString countSection = QStringLiteral("init");
const QString countKey = QStringLiteral("Patrols");
const QString startYearKey = QStringLiteral("startyear");
const QString assignQualKey = QStringLiteral("AssignQual");
const QString crewExtension = QStringLiteral(".cfg");
const QString crewBackupExtension = QStringLiteral(".caa");
std::optional<Mode> modeAt(int index)
{
    if (index == 0)
        return Mode::AfterPatrol;
    if (index == 1)
        return Mode::BeforePatrol;
    return std::nullopt;
}
QString patrolsFile(const QString &careerFolder)
{
    return GamePaths::inFolder(careerFolder, GamePath::known(u"patrols.cfg"));
}
QString patrols0File(const QString &careerFolder)
{
    return GamePaths::inFolder(careerFolder, GamePath::known(u"Patrols_0.cfg"));
}
QString careersFile(const QString &careerFolder)
{
    return GamePaths::inFolder(careerFolder, GamePath::known(u"careers.cfg"));
}
QString recordSection(const QString &prefix, int k)
{
    // This is not padding to a fixed width: 5 gives "005", 42 gives "042", but 100 gives "0100". k
    // must not be negative, since -1 would give "00-1".
    return prefix + (k <= 9 ? QStringLiteral("00") : QStringLiteral("0")) + QString::number(k);
}
QString patrolSection(int k) { return recordSection(QStringLiteral("PATROL "), k); }
QString careerSection(int k) { return recordSection(QStringLiteral("CAREER "), k); }
QString crewFile(const QString &careerFolder, int record, Mode mode, const QString &extension)
{
    // The mode shows only as a 0 after the record number: record 3 gives "Crew_Career_30" before a
    // patrol and "Crew_Career_3" after one. The extension brings its own dot.
    const QString name = QStringLiteral("Crew_Career_") + QString::number(record) +
                         (mode == Mode::BeforePatrol ? QStringLiteral("0") : QString()) + extension;
    return GamePaths::inFolder(careerFolder, GamePath::known(name));
}
QString crewSection(int member) { return QStringLiteral("CREW_MEMBER_") + QString::number(member); }
} // namespace Career

namespace Packs {
const Replacement &replacement(Kind kind)
{
    // Rows are indexed by Kind without a bounds check, so they must follow the enum's order. The
    // last two kinds share a pack: restoring torpedoes takes blocks 1 and 2, the default
    // configuration block 0.
    static const Replacement table[] = {
        {"./UboatD.dat", PackLayout::armour, true, 0, 1},
        {"./UboatD1.dat", PackLayout::armour, true, 0, 1},
        {"./Uboat.dat", PackLayout::speed, true, 0, 1},
        {"./Uboat1.dat", PackLayout::speed, true, 0, 1},
        {"./bakset1.dat", PackLayout::torpedoPower, false, 0, 2},
        {"./bakset.dat", PackLayout::defaults, false, 1, 2},
        {"./bakset.dat", PackLayout::defaults, false, 0, 1},
    };
    return table[kind];
}
const std::vector<Boat> &boats()
{
    // Position is the block number in the per-boat packs, so this order must match their layout
    // and the names in boatTypes().
    static const std::vector<Boat> list = {Boat::IIA, Boat::IID, Boat::VIIB, Boat::VIIC,
                                           Boat::IXB, Boat::IXC, Boat::IXD2, Boat::XXI};
    return list;
}
std::optional<Boat> boatAt(int index)
{
    // Places here differ from those of GameFiles::boatAt(): 4 is IXB in this list but VIIC41 in
    // that one.
    if (index < 0 || index >= int(boats().size()))
        return std::nullopt;
    return boats()[size_t(index)];
}
std::optional<int> blockOf(Boat boat)
{
    // The inverse of boatAt() above: IXB gives 4, while VIIC41, VIIC42 and IXC40 give nothing, so
    // callers must handle a boat without a block.
    const auto &list = boats();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == boat)
            return int(i);
    return std::nullopt;
}
const QStringList &boatTypes()
{
    static const QStringList names = {QStringLiteral("IIA"),  QStringLiteral("IID"), QStringLiteral("VIIB"),
                                      QStringLiteral("VIIC"), QStringLiteral("IXB"), QStringLiteral("IXC"),
                                      QStringLiteral("IXD2"), QStringLiteral("XXI")};
    return names;
}
} // namespace Packs

QStringList writtenFolders()
{
    QStringList folders{QFileInfo(basicCfg).path()};
    for (const Pack &pack : PackLayout::packs())
        for (const PackBlock &block : pack.blocks)
            folders << QFileInfo(QString::fromLatin1(block.target)).path();
    // Compares exactly, so spellings that differ in case both stay;
    // GameSession::unwritableFolders() removes duplicates again after resolving them.
    folders.removeDuplicates();
    return folders;
}

QStringList writtenFiles()
{
    QStringList files{basicCfg};
    for (const Pack &pack : PackLayout::packs())
        for (const PackBlock &block : pack.blocks)
            files << QString::fromLatin1(block.target);
    // One file under names that differ in case is one file.
    QStringList out;
    QSet<QString> seen;
    // The cleaned, lower-case path serves only for comparing: "./data/Cfg/basic.cfg" becomes
    // "data/cfg/basic.cfg". The list keeps the first spelling met, and basicCfg, being first,
    // keeps its own.
    for (const QString &file : files)
        if (!seen.contains(QDir::cleanPath(file).toLower())) {
            seen.insert(QDir::cleanPath(file).toLower());
            out << file;
        }
    return out;
}

} // namespace GameFiles
