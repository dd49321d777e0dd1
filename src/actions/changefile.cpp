/*
 * Carries a series of recorded edits from one game installation to another as a tab-separated
 * text. On the giving side stepsOf() loads the kept bytes of each run, collect() boils them down
 * to net changes, and write() turns these into text. On the taking side readFile() and read()
 * check the text and refuse it whole at the first bad line, plan() compares each change with what
 * the disk holds, and apply() writes what the plan allows. Profile files travel key by key;
 * another game file travels as a reference to a pack block, so its bytes must be in a pack on both
 * sides. plan() and apply() rely on the checks read() made, and apply() on the item order plan()
 * gave.
 */
#include "changefile.h"

#include "actions/changelist.h"
#include "actions/gameedit.h"
#include "actions/told.h"
#include "profile/profiledocument.h"
#include "replace/packlayout.h"
#include "storage/fileio.h"
#include "storage/gamepaths.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <map>

namespace ChangeFile {

namespace {
// The first line must equal this whole. A line with the same words but another ending is refused
// as a newer format, anything else as not ours.
const QByteArray magic = "# saltmere-changes 1";
// Stands in the old and new columns for a key that isn't there, which differs from an empty value.
const QByteArray absentWord = "absent";

// Folds the ASCII letters alone, 'A' (65) to 'a' (97), so the result does not hang on the locale;
// other letters stay as they are.
QString folded(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return out;
}

// Identity of a file for lookups: two spellings that differ in ASCII case give one id, and the
// area keeps equal paths of different areas apart.
QString fileId(BackupArea area, const QString &relative)
{
    return areaName(area) + u':' + folded(relative);
}

// Brings a path of the pack table to the form the lines use, without "./" or doubled slashes, so
// that the two can be compared.
QString cleanPack(const char *path)
{
    return QDir::cleanPath(QString::fromLatin1(path));
}

// Null when no pack has this path. read() refuses such a line, which is why plan() and apply() use
// the result without a check.
const Pack *packNamed(const QString &relative)
{
    for (const Pack &pack : PackLayout::packs())
        if (cleanPack(pack.path).compare(relative, Qt::CaseInsensitive) == 0)
            return &pack;
    return nullptr;
}

// The pack block that made this game file's bytes, if one did.
std::optional<BlockLine> blockHolding(const QString &gameDir, const QString &relative, const QByteArray &bytes)
{
    for (const Pack &pack : PackLayout::packs()) {
        for (size_t i = 0; i < pack.blocks.size(); ++i) {
            const PackBlock &block = pack.blocks[i];
            // Target and size are compared first, so a pack is read from disk just for a block
            // that could match.
            if (cleanPack(block.target).compare(relative, Qt::CaseInsensitive) != 0 || block.size() != bytes.size())
                continue;
            const auto held = readFileBlock(GamePaths::resolve(gameDir, QString::fromLatin1(pack.path)), block.offset,
                                            block.lastByte);
            if (held && *held == bytes)
                return BlockLine{BackupArea::Game, relative, cleanPack(pack.path), int(i), 0};
        }
    }
    return std::nullopt;
}

// Writes one value column so that read() can tell three cases apart: no key, a key whose value is
// the word "absent", and any other value.
QByteArray valueField(const std::optional<QString> &value)
{
    if (!value)
        return absentWord;
    // Without the backslash a real value "absent" would come back as a missing key.
    if (*value == QLatin1String(absentWord))
        return '\\' + absentWord;
    return ChangeList::field(*value);
}

// A NUL counts as a break too. Names and values with any of these are refused, since a profile
// entry has to stay on one line.
bool hasLineBreak(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r') || text.contains(QChar(0));
}

// The details a refusal names.
Refusal about(QString text, BackupArea area = BackupArea::Game, QString codePage = QString())
{
    // The reason and the line number are not set here; refuse() in read() puts them in afterwards.
    Refusal r;
    r.text = std::move(text);
    r.area = area;
    r.codePage = std::move(codePage);
    return r;
}

Refusal inPack(QString pack, QString block = QString(), QString file = QString())
{
    Refusal r = about(std::move(file));
    r.pack = std::move(pack);
    r.block = std::move(block);
    return r;
}

Refusal fieldCount(int wanted, int had)
{
    Refusal r;
    r.wanted = wanted;
    r.had = had;
    return r;
}

Refusal sameAs(int earlier)
{
    Refusal r;
    r.earlier = earlier;
    return r;
}

// Why a path may not be used: it must stay inside its folder on every system.
std::optional<Refusal::Why> pathProblem(const QString &path, BackupArea area)
{
    using W = Refusal::Why;
    // The first problem found is the one told, so the order of the tests decides the wording:
    // "a/../b" is reported as leaving its folder although it would end up inside.
    if (path.isEmpty())
        return W::PathEmpty;
    // A backslash separates folders on Windows but is a plain character elsewhere, so one path
    // would name different files.
    if (path.contains(u'\\'))
        return W::PathBackslash;
    // On Windows a colon can name a drive, as in "C:/x", or a stream of a file.
    if (path.contains(u':'))
        return W::PathColon;
    if (path.startsWith(u'/'))
        return W::PathAbsolute;
    const QStringList parts = path.split(u'/');
    for (const QString &part : parts) {
        if (part == QLatin1String(".."))
            return W::PathOutside;
        // An empty part comes from "a//b" or from a slash at the end, as in "a/".
        if (part.isEmpty() || part == QLatin1String("."))
            return W::PathNotClean;
        for (const QChar c : part)
            if (c.unicode() < 0x20)
                return W::PathControl;
    }
    // A careers path needs the career's folder and a file in it: "A/b.cfg" has two parts and
    // passes, "b.cfg" has one and is refused.
    if (area == BackupArea::Careers && parts.size() < 2)
        return W::CareerUnnamed;
    return std::nullopt;
}

// A game or career file as the edit names it.
QString editPath(BackupArea area, const QString &file, const QString &careersFolder)
{
    // Game files are named relative to the game folder, career files by their resolved path.
    // plan() and apply() also use this text to find a file's document again.
    if (area == BackupArea::Game)
        return QStringLiteral("./") + file;
    return GamePaths::resolve(careersFolder, file);
}

// Why the career a line names cannot be written here; None when it can.
Item::Why careerProblem(const QString &file, const QString &careersFolder)
{
    if (careersFolder.isEmpty())
        return Item::Why::NoCareersFolder;
    // The first part of the path is the career's folder: "A/b.cfg" asks for "A". It has to exist
    // already, as nothing here creates a career.
    if (!QFileInfo(GamePaths::resolve(careersFolder, file.section(u'/', 0, 0))).isDir())
        return Item::Why::NoCareer;
    return Item::Why::None;
}
} // namespace

// Nets the steps out: for each key and each whole file the state before the first step and after
// the last one count, and what lies between is dropped. The steps must therefore come oldest
// first, as stepsOf() returns them.
Collected collect(const QList<Step> &steps, const QString &gameDir, const CodePage &codePage)
{
    Collected out;
    QHash<QString, qsizetype> keyAt; // file and key id → index in out.changes.keys
    struct Whole {
        BackupArea area;
        QString relative;
        std::optional<QByteArray> first, last;
    };
    std::vector<Whole> wholes;
    QHash<QString, size_t> wholeAt;
    using Kind = ChangeList::Change::Kind;
    for (const Step &step : steps) {
        out.changes.steps << step.words;
        for (const FileVersions &f : step.files) {
            const QString id = fileId(f.area, f.relative);
            if (!ChangeList::isProfile(f.relative) || !f.after) {
                // A removed profile file is a whole-file change too: its keys
                // cannot be carried one by one.
                auto at = wholeAt.constFind(id);
                // The first step that touches the file fixes its starting bytes; later steps move
                // just the end state.
                if (at == wholeAt.constEnd()) {
                    at = wholeAt.insert(id, wholes.size());
                    wholes.push_back({f.area, f.relative, f.before, f.after});
                }
                wholes[*at].last = f.after;
                continue;
            }
            // A file that did not exist before is compared as an empty one, so its keys come out
            // as added.
            const QList<ChangeList::Change> changes =
                ChangeList::compareProfiles(f.before.value_or(QByteArray()), *f.after, codePage);
            for (const ChangeList::Change &c : changes) {
                const std::optional<QString> old =
                    c.kind == Kind::Added ? std::nullopt : std::optional<QString>(c.before);
                const std::optional<QString> now =
                    c.kind == Kind::Removed ? std::nullopt : std::optional<QString>(c.after);
                const QString key = id + u'\n' + ChangeList::keyId(c.section, c.key);
                const auto at = keyAt.constFind(key);
                if (at != keyAt.constEnd()) {
                    out.changes.keys[*at].now = now;
                    continue;
                }
                keyAt.insert(key, out.changes.keys.size());
                out.changes.keys.append({f.area, f.relative, c.section, c.key, old, now, 0});
            }
        }
    }
    // A key that went from 1 to 2 and back to 1 is no change. This must wait until the loop is
    // done, because removing entries shifts the indexes kept in keyAt.
    out.changes.keys.removeIf([](const KeyLine &k) { return k.old == k.now; });
    for (const Whole &w : wholes) {
        // The same for whole files, where missing at both ends counts as equal too.
        if (w.first == w.last)
            continue;
        if (!w.last) {
            out.left << Uncarried{Uncarried::Why::Removed, w.area, w.relative};
            continue;
        }
        // Packs make game files alone, so a career file that is no profile ends up among the
        // changes left behind.
        const auto block = w.area == BackupArea::Game ? blockHolding(gameDir, w.relative, *w.last) : std::nullopt;
        if (block)
            out.changes.blocks << *block;
        else
            out.left << Uncarried{Uncarried::Why::NotInPack, w.area, w.relative};
    }
    return out;
}

// Loads both sides of every file in the runs; one that cannot be read fails the whole call. The
// list is taken by value, so sorting leaves the caller's order alone.
Result<QList<Step>> stepsOf(const BackupStore &store, QList<BackupStore::Run> entries)
{
    // collect() takes the first old and the last new value, so the runs have to be in the order of
    // their ids.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const BackupStore::Run &a, const BackupStore::Run &b) { return a.id < b.id; });
    QList<Step> steps;
    for (const BackupStore::Run &run : entries) {
        // A run with id 0 has no kept state after it, and without that there is nothing to
        // compare.
        if (run.id == 0)
            return Error{Error::Kind::Other, run.folder, noAfterKeptText(run.shownName())};
        Step step{entryWords(run), {}};
        for (const BackupStore::Entry &e : run.files) {
            FileVersions f{e.area, e.relative, std::nullopt, std::nullopt};
            // The same load and the same error text serve both sides; each result lands in its own
            // member of f.
            for (const auto &[side, into] : {std::pair{BackupStore::Side::Before, &f.before},
                                             std::pair{BackupStore::Side::After, &f.after}}) {
                auto bytes = store.keptBytes(e, side);
                if (!bytes) {
                    Error error = bytes.error();
                    error = error.saying(keptFileReason(run.shownName(), e.label(), error));
                    return error;
                }
                *into = *std::move(bytes);
            }
            step.files << f;
        }
        steps << step;
    }
    return steps;
}

// Notes start with '#', then come key lines of seven columns and block lines of five. Each line
// ends with a newline, the last one too, because read() takes a missing one for a cut file. A new
// column must be matched by the counts in read().
QByteArray write(const Changes &changes)
{
    QByteArray out = magic + '\n';
    out += "# program " + ChangeList::field(changes.program) + '\n';
    out += "# game " + ChangeList::field(changes.game) + '\n';
    out += "# time " + changes.time.toString(Qt::ISODate).toUtf8() + '\n';
    for (const QString &step : changes.steps)
        out += "# step " + ChangeList::field(step) + '\n';
    for (const KeyLine &k : changes.keys)
        out += "key\t" + areaName(k.area).toUtf8() + '\t' + ChangeList::field(k.file) + '\t' +
               ChangeList::field(k.section) + '\t' + ChangeList::field(k.key) + '\t' + valueField(k.old) + '\t' +
               valueField(k.now) + '\n';
    for (const BlockLine &b : changes.blocks)
        out += "block\t" + areaName(b.area).toUtf8() + '\t' + ChangeList::field(b.file) + '\t' +
               ChangeList::field(b.pack) + '\t' + QByteArray::number(b.block) + '\n';
    return out;
}

Read read(const QByteArray &bytes, const CodePage &codePage)
{
    using W = Refusal::Why;
    Read r;
    // Drops what was read so far, so a refused text gives no partial changes. The reason and line
    // are set after the details, which would overwrite them otherwise.
    auto refuse = [&r](int line, W why, Refusal details = Refusal()) {
        r.changes.reset();
        r.refusal = std::move(details);
        r.refusal.why = why;
        r.refusal.line = line;
        return r;
    };
    if (bytes.size() > maxSize)
        return refuse(0, W::TooLarge);
    QList<QByteArrayView> lines;
    for (qsizetype start = 0; start < bytes.size();) {
        const qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) {
            // A last line without a newline is kept, so that the count below points at it when the
            // text is refused as cut short.
            lines << QByteArrayView(bytes).sliced(start);
            break;
        }
        lines << QByteArrayView(bytes).sliced(start, end - start);
        start = end + 1;
    }
    // Lets a text through whose line ends were turned into CR LF, by an editor for example.
    auto lineText = [](QByteArrayView line) { return line.endsWith('\r') ? line.chopped(1) : line; };
    if (lines.isEmpty() || lineText(lines[0]) != QByteArrayView(magic)) {
        if (!lines.isEmpty() && lineText(lines[0]).startsWith("# saltmere-changes "))
            return refuse(1, W::NewerFormat);
        return refuse(1, W::NotOurs, about(QString::fromLatin1(magic)));
    }
    // A cut line can still look whole: block number 12 cut after its first digit would read as
    // block 1.
    if (!bytes.endsWith('\n'))
        return refuse(int(lines.size()), W::CutShort);

    Changes changes;
    QHash<QString, int> keyLines; // file and key id → line
    QHash<QString, int> blockLines;
    for (int n = 1; n < lines.size(); ++n) {
        const int number = n + 1;
        const QByteArrayView line = lineText(lines[n]);
        // A new decoder for each line, so that broken bytes are blamed on the line that has them.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(line);
        if (utf8.hasError())
            return refuse(number, W::NotUtf8);
        if (line.isEmpty())
            continue;
        if (line.startsWith('#')) {
            // The search starts behind "# ". In "# game X" the blank is at 6, so the name is the 4
            // characters from 2 and the value starts at 7. The qMin() below keeps a lone "#"
            // within its bounds.
            const qsizetype blank = line.indexOf(' ', 2);
            const QByteArrayView name = line.sliced(qMin<qsizetype>(2, line.size()), blank < 0 ? 0 : blank - 2);
            const auto value = blank < 0 ? std::optional<QString>(QString()) : ChangeList::unfield(line.sliced(blank + 1));
            if (!value)
                return refuse(number, W::BadEscape);
            if (name == "program")
                changes.program = *value;
            else if (name == "game")
                changes.game = *value;
            else if (name == "time")
                changes.time = QDateTime::fromString(*value, Qt::ISODate);
            else if (name == "step")
                changes.steps << *value;
            continue; // other notes are for the reader
        }
        // Splits at tabs and keeps empty columns, so an empty value at the end of a line still
        // counts as a field.
        const QList<QByteArrayView> fields = [&] {
            QList<QByteArrayView> out;
            for (qsizetype start = 0;;) {
                const qsizetype tab = line.indexOf('\t', start);
                out << line.sliced(start, (tab < 0 ? line.size() : tab) - start);
                if (tab < 0)
                    return out;
                start = tab + 1;
            }
        }();
        const bool isKey = fields[0] == "key", isBlock = fields[0] == "block";
        if (!isKey && !isBlock)
            return refuse(number, W::UnknownLine);
        // Key: word, area, file, section, key, old, new. Block: word, area, file, pack, block
        // number.
        const int wanted = isKey ? 7 : 5;
        if (fields.size() != wanted)
            return refuse(number, fields.size() < wanted ? W::MissingFields : W::TooManyFields,
                          fieldCount(wanted, int(fields.size())));
        const auto area = areaNamed(QString::fromUtf8(fields[1]));
        if (!area)
            return refuse(number, W::UnknownArea);
        std::vector<QString> texts;
        for (qsizetype i = 2; i < fields.size(); ++i) {
            // The empty entries keep the positions in step, with texts[i] belonging to fields[i +
            // 2]. The values wait because "absent" has to be recognised before unescaping.
            if ((i == 5 || i == 6) && isKey) {
                texts.emplace_back(); // values are read below
                continue;
            }
            const auto t = ChangeList::unfield(fields[i]);
            if (!t)
                return refuse(number, W::BadEscape);
            texts.push_back(*t);
        }
        const QString &file = texts[0];
        // Tested on the unescaped text, so an escape cannot hide a character the path may not
        // have.
        if (const auto problem = pathProblem(file, *area))
            return refuse(number, *problem, about(file, *area));
        if (hasLineBreak(file))
            return refuse(number, W::PathLineBreak);
        if (isBlock) {
            if (*area != BackupArea::Game)
                return refuse(number, W::BlockOutsideGame);
            const Pack *pack = packNamed(texts[1]);
            if (!pack)
                return refuse(number, W::UnknownPack, inPack(texts[1]));
            bool ok = false;
            const int index = texts[2].toInt(&ok);
            // plan() and apply() index the pack's blocks with this number unchecked, so the range
            // is settled here.
            if (!ok || index < 0 || size_t(index) >= pack->blocks.size())
                return refuse(number, W::NoSuchBlock, inPack(texts[1], texts[2]));
            if (ChangeList::isProfile(file))
                return refuse(number, W::ProfileBlock);
            // The file named in the line must be the one the block belongs to; otherwise a block
            // could be written over another file.
            if (cleanPack(pack->blocks[size_t(index)].target).compare(file, Qt::CaseInsensitive) != 0)
                return refuse(number, W::BlockOfOtherFile, inPack(texts[1], texts[2], file));
            const QString id = fileId(*area, file);
            if (const int earlier = blockLines.value(id))
                return refuse(number, W::SameFileTwice, sameAs(earlier));
            blockLines.insert(id, number);
            changes.blocks.append({*area, QDir::cleanPath(file), cleanPack(pack->path), index, number});
            continue;
        }
        if (!ChangeList::isProfile(file))
            return refuse(number, W::NotProfile, about(file));
        KeyLine k{*area, file, texts[1], texts[2], std::nullopt, std::nullopt, number};
        // A ']' would end the section's header early when the profile is read again, just as an
        // '=' would end a key's name.
        if (k.section.trimmed().isEmpty() || k.section.contains(u']'))
            return refuse(number, W::BadSection, about(k.section));
        if (k.key.trimmed().isEmpty() || k.key.contains(u'='))
            return refuse(number, W::BadKey, about(k.key));
        if (hasLineBreak(k.section) || hasLineBreak(k.key))
            return refuse(number, W::NameLineBreak);
        std::optional<QString> *values[] = {&k.old, &k.now};
        for (int v = 0; v < 2; ++v) {
            const QByteArrayView raw = fields[5 + v];
            // Compared raw, and the optional stays empty. The escaped form below gives the word
            // itself as the value.
            if (raw == QByteArrayView(absentWord))
                continue;
            const auto value = raw == QByteArrayView('\\' + absentWord)
                                   ? std::optional<QString>(QString::fromLatin1(absentWord))
                                   : ChangeList::unfield(raw);
            if (!value)
                return refuse(number, W::BadEscape);
            if (hasLineBreak(*value))
                return refuse(number, W::ValueLineBreak);
            *values[v] = *value;
        }
        // The old value is left out, since it is compared with the file but not written to it.
        for (const QString &t : {k.section, k.key, k.now.value_or(QString())})
            if (!codePage.canEncode(t))
                return refuse(number, W::BeyondCodePage, about(t, *area, codePage.name()));
        const QString id = fileId(*area, file) + u'\n' + ChangeList::keyId(k.section, k.key);
        if (const int earlier = keyLines.value(id))
            return refuse(number, W::SameKeyTwice, sameAs(earlier));
        keyLines.insert(id, number);
        changes.keys << k;
    }
    r.changes = std::move(changes);
    return r;
}

Read readFile(const QString &path, const CodePage &codePage)
{
    const QFileInfo info(path);
    Read r;
    // Set up for the failures below, which name the path; once the bytes are there, the answer of
    // read() is returned instead.
    r.refusal = about(path);
    // Asked before reading, so that a file over the limit is reported as too large and not as
    // unreadable.
    if (info.exists() && info.isFile() && info.size() > maxSize) {
        r.refusal.why = Refusal::Why::TooLarge;
        return r;
    }
    auto bytes = readWholeFile(path, maxSize);
    if (!bytes) {
        r.refusal.why = Refusal::Why::Unreadable;
        r.refusal.error = bytes.error();
        return r;
    }
    return read(*bytes, codePage);
}

int Plan::count(Item::State state) const
{
    return int(std::count_if(items.begin(), items.end(), [state](const Item &i) { return i.state == state; }));
}

// Works out what each change would do here, writing nothing. Blocks come first, then keys, and
// apply() matches the user's choices by this position. A file that cannot be read ends the plan
// with a failure, while a change that cannot be made is one refused item.
Plan plan(GameEdit &edit, const Changes &changes, const QString &careersFolder)
{
    using S = Item::State;
    Plan p;
    // Each file is read and parsed once however many keys it has; an empty entry means the file
    // does not exist.
    std::map<QString, std::optional<ProfileDocument>> docs; // by the edit's path
    for (const BlockLine &b : changes.blocks) {
        Item item;
        item.isBlock = true;
        item.block = b;
        const Pack *pack = packNamed(b.pack);
        const PackBlock &block = pack->blocks[size_t(b.block)];
        // The bytes come from the pack of this installation, since the line carries just the
        // block's number.
        const auto held = readFileBlock(edit.resolve(QString::fromLatin1(pack->path)), block.offset, block.lastByte);
        if (!held) {
            item.state = S::Refused;
            item.why = Item::Why::NoPackVersion;
        } else if (const QString folder = QFileInfo(edit.resolve(editPath(b.area, b.file, careersFolder))).path();
                   !QFileInfo(folder).isDir()) {
            item.state = S::Refused;
            item.why = Item::Why::NoFolder;
            item.folder = folder;
        } else {
            const QString path = editPath(b.area, b.file, careersFolder);
            std::optional<QByteArray> now;
            if (edit.fileExists(path)) {
                auto read = edit.readFile(path);
                if (!read) {
                    p.failure = read.error();
                    return p;
                }
                now = *std::move(read);
            }
            // A missing file leaves `now` empty, which equals no block, so the file will be
            // written.
            item.state = now == *held ? S::Already : S::Write;
        }
        p.items << item;
    }
    for (const KeyLine &k : changes.keys) {
        Item item;
        item.key = k;
        if (k.area == BackupArea::Careers) {
            // Tested before the path is built, because that path starts from the careers folder.
            if (const Item::Why problem = careerProblem(k.file, careersFolder); problem != Item::Why::None) {
                item.state = S::Refused;
                item.why = problem;
                p.items << item;
                continue;
            }
        }
        const QString path = editPath(k.area, k.file, careersFolder);
        if (const QString folder = QFileInfo(edit.resolve(path)).path(); !QFileInfo(folder).isDir()) {
            item.state = S::Refused;
            item.why = Item::Why::NoFolder;
            item.folder = folder;
            p.items << item;
            continue;
        }
        auto doc = docs.find(path);
        if (doc == docs.end()) {
            auto content = edit.content(path);
            if (!content) {
                p.failure = content.error();
                return p;
            }
            std::optional<ProfileDocument> parsed;
            if (*content)
                parsed = ProfileDocument::parse(**content, edit.codePage());
            doc = docs.emplace(path, std::move(parsed)).first;
        }
        // A missing file and a missing key look alike here: no current value.
        item.current = doc->second ? doc->second->value(k.section, k.key) : std::nullopt;
        // With old 1 and new 3: a current 3 is already done, 1 is written, and 5 is a conflict for
        // the user to settle. Testing the new value first keeps a finished change from showing as
        // a conflict.
        if (item.current == k.now) {
            item.state = S::Already;
        } else if (!k.now) {
            // Keys are changed and added here, never taken out of a file.
            item.state = S::Skipped;
            item.why = Item::Why::KeyNotRemoved;
        } else {
            item.state = item.current == k.old ? S::Write : S::Conflict;
        }
        p.items << item;
    }
    return p;
}

// Carries out a plan made by plan() with the same careers folder. takeMine runs alongside
// plan.items and matters for conflicts alone, where true writes the new value over the current
// one.
Result<void> apply(GameEdit &edit, const Plan &plan, const QList<bool> &takeMine, const QString &careersFolder,
                   const QString &name)
{
    using S = Item::State;
    if (plan.refused())
        return plan.failure ? *plan.failure : Error{};
    edit.describe(changeFileStepWords(name));
    // Every file made whole in memory first, then all written as one
    // change: a kill or a failure leaves all of them as they were, or all
    // as applied.
    std::vector<std::pair<QString, std::optional<QByteArray>>> files;
    for (const Item &item : plan.items) {
        if (!item.isBlock || item.state != S::Write)
            continue;
        const Pack *pack = packNamed(item.block.pack);
        const PackBlock &block = pack->blocks[size_t(item.block.block)];
        const QString packPath = edit.resolve(QString::fromLatin1(pack->path));
        // Read again, as the plan keeps the block's place and not its bytes.
        auto bytes = readFileBlock(packPath, block.offset, block.lastByte);
        if (!bytes) {
            edit.fail(bytes.error().as(Error::Kind::Read));
            return edit.status();
        }
        files.emplace_back(editPath(item.block.area, item.block.file, careersFolder), std::move(bytes).value());
    }
    std::vector<std::pair<QString, ProfileDocument>> docs; // in the order of their first line
    QHash<QString, size_t> docAt;
    for (qsizetype i = 0; i < plan.items.size(); ++i) {
        const Item &item = plan.items[i];
        // value(i) gives false past the end of the list, so a conflict without an answer is left
        // as it is.
        const bool write = item.state == S::Write || (item.state == S::Conflict && takeMine.value(i));
        if (item.isBlock || !write)
            continue;
        const QString path = editPath(item.key.area, item.key.file, careersFolder);
        auto at = docAt.constFind(path);
        if (at == docAt.constEnd()) {
            auto content = edit.content(path);
            if (!content) {
                edit.fail(content.error());
                return edit.status();
            }
            at = docAt.insert(path, docs.size());
            // A file that does not exist yet starts as an empty document in the edit's code page.
            docs.emplace_back(path, *content ? ProfileDocument::parse(**content, edit.codePage())
                                             : ProfileDocument(edit.codePage()));
        }
        // All keys of one file gather in the same document, so no key's write undoes another's.
        // The reference holds until docs grows again, which is why it is taken after the
        // insertion.
        ProfileDocument &doc = docs[*at].second;
        // The new value is there: plan() marks a line without one as already done or skipped, and
        // neither gets this far.
        if (auto stored = doc.setValue(item.key.section, item.key.key, *item.key.now); stored.failed()) {
            Error e = stored.error();
            e.kind = Error::Kind::Modify;
            e.file = edit.resolve(path);
            edit.fail(e);
            return edit.status();
        }
    }
    for (auto &[path, doc] : docs)
        files.emplace_back(path, doc.serialize());
    // A folder may have gone since the plan was made. All are checked before the first write, so
    // one that is missing stops the whole change.
    for (const auto &[path, bytes] : files) {
        const QString folder = QFileInfo(edit.resolve(path)).path();
        if (!QFileInfo(folder).isDir()) {
            return edit.fail(Error{Error::Kind::MissingFolder, folder, folderGoneText(QFileInfo(path).fileName())});
        }
    }
    // When everything was already done, skipped or left alone, that is a success with nothing to
    // write.
    if (files.empty())
        return {};
    return edit.replaceFiles(files);
}

} // namespace ChangeFile
