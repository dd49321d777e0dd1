#pragma once

#include "replace/packlayout.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What the game's files are: their paths, sections and keys, and which pack
// blocks become which files. Every action reads them from here.
// The names are defined once, in gamefiles.cpp: as inline variables of this
// header, every file that includes it made them at start, each such file's
// code paged in for that alone.
namespace GameFiles {

// The base configuration. Names are matched without regard to case, so this
// one spelling finds the file however the game's folder writes it.
extern const QString basicCfg; // "./data/Cfg/basic.cfg"

// The boat types of the base configuration, in its order: the torpedo page
// lists them so, and the n-th has the torpedo section "SUBMARINE_AMMO<n>".
enum class Boat { IIA, IID, VIIB, VIIC, VIIC41, VIIC42, IXB, IXC, IXC40, IXD2, XXI };
constexpr int boatCount = 11;
// The boat at a place of that list; nothing outside it (no choice made).
std::optional<Boat> boatAt(int index);

namespace Torpedo {
QString section(Boat boat);                // "SUBMARINE_AMMO<n>"
QString yearKey(int period);               // "Year<period>"
// The four groups of slots, and what each group's count and slots are called.
enum Group { Forward, Reserve, Extra, External };
constexpr int groupCount = 4;
QString countKey(Group group);             // "ForeTubes", "ForeResIntern", …
QString slotKey(Group group, int period, int slot); // "ForeTube<period><slot>", …
constexpr int maxPeriods = 8;
constexpr int maxReserveSlot = 10;
} // namespace Torpedo

namespace DeckGun {
QString section(int gun);                  // "AMMO_TYPE<gun>"
extern const QString yearKey; // "Year"
extern const QString monthKey; // "Month"
// The shell kinds in the order every handler visits them.
extern const QStringList shellKeys; // "AP", "HE", "SS", "AA"
} // namespace DeckGun

namespace Equipment {
// Categories 0..6 are "EQUIP<n>", 7 and later "SPECIAL<n-7>".
bool special(int category);
QString section(int category);
// The piece numbers of a category: 0..9, then 00..99 outside the specials.
QStringList pieceNumbers(int category);
QString nameKey(const QString &piece);
QString yearKey(int category, const QString &piece);
} // namespace Equipment

namespace Fatigue {
extern const QString section; // "FATIGUE_COEF"
// The marker the window reads at load: the default is -3e-07.
extern const QString markerKey; // "SpecificFactor60"
constexpr double markerDefault = -3e-07;
// "<prefix><i><j>" for i in from..to, j in 0..1.
QStringList pairKeys(const char *prefix, int from = 0, int to = 11);
QStringList weatherKeys(); // "BadWeather0".."BadWeather11"
struct Default {
    const char *key;
    const char *value;
};
// Written back, whether the keys exist or not, when fatigue is restored.
const std::vector<Default> &defaults();
} // namespace Fatigue

namespace Career {
// When the career's records are read: in base after a completed patrol, or
// in base before the next one (the game's lists say so, in that order).
enum class Mode { AfterPatrol, BeforePatrol };
// The mode at a place of that list; nothing outside it (no choice made).
std::optional<Mode> modeAt(int index);
QString patrolsFile(const QString &careerFolder); // patrols.cfg
QString patrols0File(const QString &careerFolder); // Patrols_0.cfg
QString careersFile(const QString &careerFolder); // careers.cfg
// The section of record k: "PATROL 000" .. "PATROL 099", "PATROL 0100".
QString recordSection(const QString &prefix, int k);
QString patrolSection(int k);
QString careerSection(int k);
extern const QString countSection; // "init"
extern const QString countKey; // "Patrols"
extern const QString startYearKey; // "startyear"
// A record's numbers and their keys are Careers::fields(); beside them the
// record's yes-or-no for skills, in the patrol section.
extern const QString assignQualKey; // "AssignQual"
// Record 2 before a patrol and record 20 after one name the same file; the
// game's own naming, kept as it is.
QString crewFile(const QString &careerFolder, int record, Mode mode, const QString &extension);
extern const QString crewExtension; // ".cfg"
extern const QString crewBackupExtension; // ".caa"
QString crewSection(int member); // "CREW_MEMBER_<member>"
constexpr int maxCrewMember = 999;
} // namespace Career

namespace Packs {
// A replacement: a pack and which of its blocks; per boat type the block of
// the boat (see boats()), otherwise `count` blocks from `first`.
struct Replacement {
    const char *pack;
    const std::vector<PackBlock> &layout;
    bool perBoat;
    int first;
    int count;
};
enum Kind { ArmourRaise, ArmourRestore, SpeedRaise, SpeedRestore, TorpedoRaise, TorpedoRestore, DefaultBasicCfg };
const Replacement &replacement(Kind kind);
// The boat types the per-boat packs hold, in block order; the upgrade page
// lists them so.
const std::vector<Boat> &boats();
// Their names, as the lists and the command line write them.
const QStringList &boatTypes();
// The boat at a place of those lists; nothing outside them.
std::optional<Boat> boatAt(int index);
// The block of a per-boat pack that holds the boat's file; nothing for a
// boat type the packs do not hold.
std::optional<int> blockOf(Boat boat);
} // namespace Packs

// Every folder of the game that the editor writes into, as the actions name
// them (relative to the game folder).
QStringList writtenFolders();
// The game's files that the editor reads and writes, as the actions name
// them: the base configuration and every target of the packs, each once.
QStringList writtenFiles();

} // namespace GameFiles
