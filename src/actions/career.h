#pragma once

#include "actions/gamefiles.h"
#include "storage/fileio.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

class GameEdit;

// A career's records and crew. A career is a folder of the careers folder;
// record k is the k-th line of the career's list in the mode.
namespace Careers {
using Mode = GameFiles::Career::Mode;
// A patrol record: its numbers as the files hold them, and whether the
// captain may learn skills.
struct Record {
    QString renown;
    QString promotions;
    QString woundBadges;
    QString uboatBadges;
    QString frontClasps;
    QString knightsCrosses;
    QString germanCrosses;
    QString ironCross1st;
    QString ironCross2nd;
    bool assignQual = true;
};
// One number of the record.
using Field = QString Record::*;
// Every number of the record with its key, in the order the game writes
// them: what is read, checked and stored, and the page's fields name these.
struct FieldKey {
    Field field;
    const char *key;
};
constexpr int fieldCount = 9;
const std::array<FieldKey, fieldCount> &fields();

struct Place {
    QString file;
    QString section;
    QString key;
};

// The number of completed patrols the career's patrols.cfg tells (a count
// that is missing or no whole number counts as none).
int patrolCount(GameEdit &edit, const QString &careerFolder);
// How many records the career lists in the mode: as many as the count says,
// up to the first without a start year (before a patrol one more).
int recordCount(GameEdit &edit, const QString &careerFolder, Mode mode, int patrols);
// Where a number of record k lives in the mode; the renown lives in the
// career section of careers.cfg after a patrol, as "DeltaRenown" in
// Patrols_0.cfg before one.
Place place(const QString &careerFolder, Mode mode, int k, Field field);
// Where the record's yes-or-no for skills lives.
Place assignQualPlace(const QString &careerFolder, Mode mode, int k);
Record readRecord(GameEdit &edit, const QString &careerFolder, Mode mode, int k);
// Whether the file of a number of record k can hold `value`; nothing changes.
Result<void> checkField(GameEdit &edit, const QString &careerFolder, Mode mode, int k, Field field,
                        const QString &value);
// What the files of the records in the mode hold now, to tell whether another
// program changed them since.
QByteArray recordStamp(GameEdit &edit, const QString &careerFolder, Mode mode);
// Stores every field, as one change with the action's other writes.
Result<void> saveRecord(GameEdit &edit, const QString &careerFolder, Mode mode, int k, const Record &record);
} // namespace Careers

namespace Crew {
using Mode = GameFiles::Career::Mode;
// Every living member of the record's crew gets 999999 hit points; the
// crew as it was is kept beside it first (once: a later press keeps the
// first copy).
Result<void> makeInvincible(GameEdit &edit, const QString &careerFolder, int record, Mode mode);

struct Backup {
    QString path;     // as found on disk
    QString fileName; // its name on disk; empty when there is no file
    QDateTime modified;
    std::optional<Error> unusable; // why it cannot be put back; nothing when it can
    int members = 0;     // in the backup, counted as makeInvincible() walks them
    int crewMembers = 0; // in the crew file now (none when there is no crew file)
};
// The kept crew of a record, and whether it can be put back: a regular file
// that reads as a crew file, ends with a whole line, and has no fewer
// members than the crew file. A backup that cannot be read is a failure.
Backup backup(GameEdit &edit, const QString &careerFolder, int record, Mode mode);
// Puts the kept crew back, checked again as it is copied; the action's
// failure when it cannot be.
Result<void> restore(GameEdit &edit, const QString &careerFolder, int record, Mode mode);
} // namespace Crew
