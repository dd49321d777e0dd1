#pragma once

#include "actions/gamefiles.h"
#include "storage/fileio.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

class GameEdit;

// A career's records and crew. A career is a folder of the careers folder;
// `mode` 0 is "in base after a completed patrol", 1 "before the next one";
// record k is the k-th line of the career's list.
namespace Careers {
// The record's nine numbers in GameFiles::Career::fieldKeys order, and whether
// the captain may learn skills (AssignQual).
struct Record {
    std::array<QString, 9> fields;
    bool assignQual = true;
};
struct Place {
    QString file;
    QString section;
    QString key;
};
constexpr int fieldCount = 9;
constexpr int assignQualField = 9;

// The number of completed patrols the career's patrols.cfg tells (a count
// that is missing or no whole number counts as none).
int patrolCount(GameEdit &edit, const QString &careerFolder);
// How many records the career lists in the mode: as many as the count says,
// up to the first without a start year (before a patrol one more).
int recordCount(GameEdit &edit, const QString &careerFolder, int mode, int patrols);
// Where field `field` (0..9) of record k lives in the mode.
Place place(const QString &careerFolder, int mode, int k, int field);
Record readRecord(GameEdit &edit, const QString &careerFolder, int mode, int k);
// The first field whose text the file cannot hold, and why.
std::optional<std::pair<int, FileError>> checkRecord(GameEdit &edit, const QString &careerFolder, int mode, int k,
                                                      const Record &record);
// What the files of the records in the mode hold now, to tell whether another
// program changed them since.
QByteArray recordStamp(GameEdit &edit, const QString &careerFolder, int mode);
// Stores every field, as one change with the action's other writes.
bool saveRecord(GameEdit &edit, const QString &careerFolder, int mode, int k, const Record &record);
} // namespace Careers

namespace Crew {
// Every living member of the record's crew gets 999999 hit points; the
// crew as it was is kept beside it first (once: a later press keeps the
// first copy).
bool makeInvincible(GameEdit &edit, const QString &careerFolder, int record, int mode);

struct Backup {
    QString path;     // as found on disk
    QString fileName; // its name on disk; empty when there is no file
    QDateTime modified;
    QString unusable; // why it cannot be put back; empty when it can
    int members = 0;     // in the backup, counted as makeInvincible() walks them
    int crewMembers = 0; // in the crew file now (none when there is no crew file)
};
// The kept crew of a record, and whether it can be put back: a regular file
// that reads as a crew file, ends with a whole line, and has no fewer
// members than the crew file. A backup that cannot be read is a failure.
Backup backup(GameEdit &edit, const QString &careerFolder, int record, int mode);
// Puts the kept crew back, checked again as it is copied; false (a failure)
// when it cannot be.
bool restore(GameEdit &edit, const QString &careerFolder, int record, int mode);
} // namespace Crew
