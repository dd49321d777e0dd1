#include "career.h"

#include "actions/gameedit.h"
#include "profile/numbers.h"
#include "profile/profiledocument.h"
#include "storage/sysfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace C = GameFiles::Career;

namespace Careers {
int patrolCount(GameEdit &edit, const QString &careerFolder)
{
    return Numbers::parseWhole(edit.get(C::countSection, C::countKey, C::patrolsFile(careerFolder))).value_or(0);
}

int recordCount(GameEdit &edit, const QString &careerFolder, Mode mode, int patrols)
{
    const bool after = mode == Mode::AfterPatrol;
    const QString file = after ? C::patrolsFile(careerFolder) : C::patrols0File(careerFolder);
    // Before a patrol the game keeps one record more than it has completed.
    const int last = after ? patrols - 1 : patrols;
    int k = 0;
    while (k <= last && !edit.get(C::patrolSection(k), C::startYearKey, file).isEmpty())
        ++k;
    return k;
}

const std::array<FieldKey, fieldCount> &fields()
{
    static const std::array<FieldKey, fieldCount> table = {{
        {&Record::renown, "Renown"},
        {&Record::promotions, "PromotionsNb"},
        {&Record::woundBadges, "NbMedalsWounded"},
        {&Record::uboatBadges, "NbMedalsUboat"},
        {&Record::frontClasps, "NbMedalsFront"},
        {&Record::knightsCrosses, "NbMedalsKnights"},
        {&Record::germanCrosses, "NbMedalsGerman"},
        {&Record::ironCross1st, "NbMedals1stCross"},
        {&Record::ironCross2nd, "NbMedals2ndCross"},
    }};
    return table;
}

Place place(const QString &careerFolder, Mode mode, int k, Field field)
{
    QString key;
    for (const FieldKey &f : fields())
        if (f.field == field)
            key = QLatin1String(f.key);
    const bool renown = field == &Record::renown;
    if (mode == Mode::BeforePatrol)
        return {C::patrols0File(careerFolder), C::patrolSection(k), renown ? QStringLiteral("DeltaRenown") : key};
    if (renown)
        return {C::careersFile(careerFolder), C::careerSection(k), key};
    return {C::patrolsFile(careerFolder), C::patrolSection(k), key};
}

Place assignQualPlace(const QString &careerFolder, Mode mode, int k)
{
    const QString file = mode == Mode::BeforePatrol ? C::patrols0File(careerFolder) : C::patrolsFile(careerFolder);
    return {file, C::patrolSection(k), C::assignQualKey};
}

Record readRecord(GameEdit &edit, const QString &careerFolder, Mode mode, int k)
{
    Record record;
    for (const FieldKey &f : fields()) {
        const Place at = place(careerFolder, mode, k, f.field);
        record.*f.field = edit.get(at.section, at.key, at.file);
    }
    const Place at = assignQualPlace(careerFolder, mode, k);
    record.assignQual = edit.get(at.section, at.key, at.file) != QLatin1String("No");
    return record;
}

Result<void> checkField(GameEdit &edit, const QString &careerFolder, Mode mode, int k, Field field,
                        const QString &value)
{
    return edit.check(value, place(careerFolder, mode, k, field).file);
}

QByteArray recordStamp(GameEdit &edit, const QString &careerFolder, Mode mode)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const QStringList files = mode == Mode::BeforePatrol ? QStringList{C::patrols0File(careerFolder)}
                                        : QStringList{C::patrolsFile(careerFolder), C::careersFile(careerFolder)};
    for (const QString &file : files) {
        // Through the action's own reads: no second read of the file, and the
        // comparison is made under the lock the save is made under.
        const auto content = edit.content(file);
        const std::optional<QByteArray> bytes = content ? *content : std::nullopt;
        hash.addData(bytes ? QByteArray::number(bytes->size()) + ':' + *bytes
                           : "-" + (content ? QByteArray() : reasonText(content.error()).toUtf8()));
        hash.addData("\n");
    }
    return hash.result();
}

Result<void> saveRecord(GameEdit &edit, const QString &careerFolder, Mode mode, int k, const Record &record)
{
    edit.describe(careerStepWords(CareerStep::Record, careerFolder, k));
    for (const FieldKey &f : fields()) {
        const Place at = place(careerFolder, mode, k, f.field);
        if (auto stored = edit.set(at.section, at.key, record.*f.field, at.file); stored.failed())
            return stored;
    }
    const Place at = assignQualPlace(careerFolder, mode, k);
    return edit.set(at.section, at.key, record.assignQual ? QStringLiteral("YES") : QStringLiteral("No"), at.file);
}
} // namespace Careers

namespace Crew {
namespace {
bool firstMember(const ProfileDocument &doc);

// Whether a crew backup is there that could be put back: a regular file, not
// a link, that reads as a whole crew. An unreadable one stops the action.
// That is notACrew() with no members to match, on every press of the
// button: the backup is read and parsed whole only when its start does not
// settle it.
bool usableBackupThere(GameEdit &edit, const QString &backup)
{
    if (!edit.fileExists(backup) || SysFile::isLink(edit.resolve(backup)))
        return false;
    // Lookups take the first section of a name and the first key in it, so a
    // start cut after a line break that holds the first member's key holds
    // the one the whole file gives; one that does not settles nothing.
    constexpr qsizetype startBytes = 4096, readFirst = 2 * startBytes + 1;
    const auto start = edit.readFileStart(backup, readFirst);
    if (!start || start->size == 0 || start->last != '\n')
        return false;
    if (start->size > 2 * startBytes) {
        const qsizetype cut = start->bytes.indexOf('\n', startBytes) + 1;
        if (cut > 0 && firstMember(ProfileDocument::parse(start->bytes.first(cut), edit.codePage())))
            return true;
    }
    if (start->whole())
        return firstMember(ProfileDocument::parse(start->bytes, edit.codePage()));
    const auto bytes = edit.readFile(backup);
    return bytes && !bytes->isEmpty() && bytes->endsWith('\n') &&
           firstMember(ProfileDocument::parse(*bytes, edit.codePage()));
}

// A file the action cannot do without; its absence stops the action.
Result<void> required(GameEdit &edit, const QString &file, Error::Cause what)
{
    if (edit.fileExists(file))
        return {};
    return edit.fail(Error::of(Error::Kind::MissingFile, edit.resolve(file), what));
}
} // namespace

Result<void> makeInvincible(GameEdit &edit, const QString &careerFolder, int record, Mode mode)
{
    edit.describe(careerStepWords(CareerStep::CrewInvincible, careerFolder, record));
    const QString crew = C::crewFile(careerFolder, record, mode, C::crewExtension);
    const QString backup = C::crewFile(careerFolder, record, mode, C::crewBackupExtension);
    if (auto there = required(edit, crew, Error::Cause::NoCrewFile); there.failed())
        return there;
    // The backup keeps the crew as it was before the first press. One that
    // could not be put back is no backup: the crew is kept anew (the
    // unusable file goes into the run's backups), in one change with the
    // crew's own, so that a failure leaves neither.
    std::optional<QByteArray> before;
    if (!usableBackupThere(edit, backup)) {
        // A read of the backup that failed ended the action: content() gives
        // that failure.
        auto read = edit.content(crew);
        if (!read)
            return edit.fail(read.error().as(Error::Kind::Read));
        before = std::move(*read);
        if (!before)
            return edit.fail(Error::of(Error::Kind::MissingFile, edit.resolve(crew), Error::Cause::NoCrewFile));
    }
    const QString prefix = C::crewSection(0).chopped(1);
    if (auto stored = edit.setInNumberedSections(crew, prefix, C::maxCrewMember + 1, QStringLiteral("name"),
                                                 QStringLiteral("Type"), QStringLiteral("HitPoints"),
                                                 QStringLiteral("999999"));
        stored.failed())
        return stored;
    if (before)
        return edit.replaceFiles({{backup, *before}});
    return {};
}

namespace {
// How many members the crew loop of makeInvincible() walks: up to the first
// section with neither a name nor a type.
template <typename Has> int memberCount(Has has)
{
    const QString name = QStringLiteral("name"), type = QStringLiteral("Type");
    int i = 0;
    while (i <= C::maxCrewMember) {
        const QString section = C::crewSection(i);
        if (!has(section, name) && !has(section, type))
            break;
        ++i;
    }
    return i;
}

int crewFileMembers(GameEdit &edit, const QString &crew)
{
    if (!edit.fileExists(crew))
        return 0;
    return memberCount([&](const QString &section, const QString &key) { return edit.has(section, key, crew); });
}

bool firstMember(const ProfileDocument &doc)
{
    const QString first = C::crewSection(0);
    return doc.value(first, QStringLiteral("name")) || doc.value(first, QStringLiteral("Type"));
}

// Why bytes cannot replace a crew of `current` members: an empty, cut-short
// or smaller copy would lose the crew, or some of it. Nothing when they can.
std::optional<Error> notACrew(const QString &backup, const QByteArray &bytes, const CodePage &codePage, int current,
                              int *members)
{
    using Cause = Error::Cause;
    auto unusable = [&](Cause cause) { return Error::of(Error::Kind::Other, backup, cause); };
    *members = 0;
    if (bytes.isEmpty())
        return unusable(Cause::CrewBackupEmpty);
    const ProfileDocument doc = ProfileDocument::parse(bytes, codePage);
    if (!firstMember(doc))
        return unusable(Cause::CrewBackupNoCrew);
    *members = memberCount(
        [&](const QString &section, const QString &key) { return doc.hasValue(section, key); });
    if (!bytes.endsWith('\n'))
        return unusable(Cause::CrewBackupCutShort);
    if (*members < current) {
        Error fewer = unusable(Cause::CrewBackupFewer);
        fewer.had = *members;
        fewer.needed = current;
        return fewer;
    }
    return std::nullopt;
}

// The action's failure: the backup `why` says cannot be put back.
Error unusableBackup(const QString &backup, const Error &why)
{
    Error e = Error::of(Error::Kind::Other, backup, Error::Cause::CrewBackupUnusable);
    e.within = std::make_shared<const Error>(why);
    return e;
}
} // namespace

Backup backup(GameEdit &edit, const QString &careerFolder, int record, Mode mode)
{
    Backup b;
    const QString file = C::crewFile(careerFolder, record, mode, C::crewBackupExtension);
    b.path = edit.resolve(file);
    if (!edit.fileExists(file)) {
        b.unusable = Error::of(Error::Kind::Other, b.path,
                               SysFile::probe(b.path) == SysFile::Kind::Missing ? Error::Cause::CrewBackupNone
                                                                                : Error::Cause::CrewBackupNotRegular);
        return b;
    }
    b.fileName = edit.fileName(file);
    b.modified = QFileInfo(b.path).lastModified();
    if (SysFile::isLink(b.path)) {
        b.unusable = Error::of(Error::Kind::Other, b.path, Error::Cause::CrewBackupIsLink);
        return b;
    }
    const auto bytes = edit.readFile(file);
    if (!bytes) {
        b.unusable = bytes.error();
        return b;
    }
    b.crewMembers = crewFileMembers(edit, C::crewFile(careerFolder, record, mode, C::crewExtension));
    if (auto done = edit.status(); done.failed())
        b.unusable = done.error();
    else
        b.unusable = notACrew(b.path, *bytes, edit.codePage(), b.crewMembers, &b.members);
    return b;
}

Result<void> restore(GameEdit &edit, const QString &careerFolder, int record, Mode mode)
{
    edit.describe(careerStepWords(CareerStep::CrewRestored, careerFolder, record));
    const QString crew = C::crewFile(careerFolder, record, mode, C::crewExtension);
    const QString backup = C::crewFile(careerFolder, record, mode, C::crewBackupExtension);
    if (auto there = required(edit, backup, Error::Cause::NoCrewBackup); there.failed())
        return there;
    const QString path = edit.resolve(backup);
    if (SysFile::isLink(path))
        return edit.fail(unusableBackup(path, Error::of(Error::Kind::Other, path, Error::Cause::CrewBackupIsLink)));
    const auto bytes = edit.readFile(backup);
    if (!bytes)
        return bytes.error();
    const int current = crewFileMembers(edit, crew);
    if (auto done = edit.status(); done.failed())
        return done;
    int members = 0;
    if (const auto why = notACrew(path, *bytes, edit.codePage(), current, &members))
        return edit.fail(unusableBackup(path, *why));
    // The crew file is replaced, never deleted first: a failed copy must not
    // lose the player's crew.
    return edit.replaceFiles({{crew, *bytes}});
}
} // namespace Crew
