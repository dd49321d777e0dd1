/*
 * Works out from the store's list of runs what an undo or a redo would put back, and hands it to a
 * GameEdit. No stack is stored: stacks() rebuilds both from store.runs() on each call. planUndo()
 * and planRedo() choose the runs to take, and plan() turns them into file contents and conflicts.
 * carryOut() tags the new entry with the names it took, which stacks() reads the next time.
 */
#include "history.h"

#include "actions/changelist.h"
#include "actions/gameedit.h"
#include "storage/fileio.h"
#include "storage/sysfile.h"

#include <QHash>

#include <algorithm>

namespace History {

// Crossing the list backwards replays it oldest first, which the clearing and taking depend on.
// With changes 1, 2 and 3, then an undo 4 that takes 3, undo is [1, 2] and redo is [4]; a redo 5
// that takes 4 then gives [1, 2, 5] and [].
Stacks stacks(const QList<BackupStore::Run> &newestFirst)
{
    Stacks s;
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it) {
        switch (it->kind) {
        case BackupStore::Kind::Change:
            s.undo << it->name;
            s.redo.clear();
            break;
        case BackupStore::Kind::Undo:
            for (const QString &taken : it->takes)
                s.undo.removeAll(taken);
            s.redo << it->name;
            break;
        case BackupStore::Kind::Redo:
            for (const QString &taken : it->takes)
                s.redo.removeAll(taken);
            s.undo << it->name;
            break;
        }
    }
    return s;
}

namespace {
std::optional<BackupStore::Run> named(const QList<BackupStore::Run> &all, const QString &name)
{
    for (const BackupStore::Run &r : all)
        if (r.name == name)
            return r;
    return std::nullopt;
}

// Why the stack cannot be taken back to the entry `name`.
Error cannotTake(Error::Cause cause, const BackupStore &store, const QString &name)
{
    Error e = Error::of(Error::Kind::Other, store.folder(), cause);
    e.other = name;
    return e;
}

// Each file gets the before of the oldest entry that touched it, and must
// hold the after of the newest.
Result<Plan> plan(const BackupStore &store, const CodePage &codePage, Plan p)
{
    struct File {
        BackupStore::Entry oldest, newest;
    };
    // QHash has no fixed order, so this list keeps the files in the order they were first met.
    QList<QString> order;
    QHash<QString, File> files;
    for (const BackupStore::Run &r : p.taken) {
        if (r.damaged())
            return Error{Error::Kind::Read, r.folder, damageText(r)};
        for (const BackupStore::Entry &e : r.files) {
            if (!e.reachable())
                return Error{Error::Kind::Other, e.run, notPutBackText(e)};
            const QString label = e.label();
            if (!files.contains(label)) {
                order << label;
                files.insert(label, {e, e});
            } else {
                // p.taken runs newest first, so each further meeting is an older entry. A file
                // touched by 12, 11 and 10 ends with newest 12 and oldest 10: the before of 10 is
                // put back, and the after of 12 is compared with the disk.
                files[label].oldest = e;
            }
        }
    }
    for (const QString &label : order) {
        const File &f = files[label];
        auto bytes = store.keptBytes(f.oldest, BackupStore::Side::Before);
        if (!bytes)
            return bytes.error();
        p.files.emplace_back(f.oldest.original, *std::move(bytes));
        // What the newest recorded as after is what the file must hold now.
        const auto &after = f.newest.after;
        // Without a recorded after there is nothing to compare: the file stays in p.files and
        // gives no conflict.
        if (!after)
            continue;
        std::optional<QByteArray> now;
        if (SysFile::probe(f.newest.original) != SysFile::Kind::Missing) {
            auto read = readWholeFile(f.newest.original, qint64(1) << 31);
            if (!read)
                return read.error().as(Error::Kind::Read);
            now = *std::move(read);
        }
        if (*after == BackupStore::stampOf(now))
            continue;
        Conflict c{label, {}};
        // Kept bytes that cannot be read cost only the list of keys; the conflict itself is still
        // reported.
        if (auto recorded = store.keptBytes(f.newest, BackupStore::Side::After)) {
            ChangeList::FileChanges shown;
            shown.entry = f.newest;
            for (const ChangeList::Change &change : ChangeList::between(f.newest, *recorded, now, codePage))
                c.keys << changeText(shown, change);
        }
        p.conflicts << c;
    }
    return p;
}
} // namespace

std::optional<BackupStore::Run> nextUndo(const BackupStore &store)
{
    const QList<BackupStore::Run> all = store.runs();
    const Stacks s = stacks(all);
    return s.undo.isEmpty() ? std::nullopt : named(all, s.undo.last());
}

std::optional<BackupStore::Run> nextRedo(const BackupStore &store)
{
    const QList<BackupStore::Run> all = store.runs();
    const Stacks s = stacks(all);
    return s.redo.isEmpty() ? std::nullopt : named(all, s.redo.last());
}

Result<Plan> planUndo(const BackupStore &store, const CodePage &codePage, const QString &to)
{
    const QList<BackupStore::Run> all = store.runs();
    const Stacks s = stacks(all);
    if (s.undo.isEmpty())
        return Error::of(Error::Kind::Other, store.folder(), Error::Cause::NothingToUndo);
    QString last = s.undo.last();
    if (!to.isEmpty()) {
        auto target = store.run(to);
        if (!target)
            return target.error();
        last = target->name;
        // The loop below needs this: with a name that is not on the stack it would take every
        // entry. A stack of [10, 11, 12] and `to` naming 11 takes 12, then 11, and stops.
        if (!s.undo.contains(last))
            return cannotTake(Error::Cause::AlreadyUndone, store, target->shownName());
    }
    Plan p;
    p.kind = BackupStore::Kind::Undo;
    for (qsizetype i = s.undo.size() - 1; i >= 0; --i) {
        const auto r = named(all, s.undo[i]);
        if (!r)
            return cannotTake(Error::Cause::NoSuchStep, store, s.undo[i]);
        p.taken << *r;
        if (s.undo[i] == last)
            break;
    }
    p.words = undoWords(p.taken.last(), p.taken.size());
    return plan(store, codePage, std::move(p));
}

Result<Plan> planRedo(const BackupStore &store, const CodePage &codePage)
{
    const auto undo = nextRedo(store);
    if (!undo)
        return Error::of(Error::Kind::Other, store.folder(), Error::Cause::NothingToRedo);
    Plan p;
    p.kind = BackupStore::Kind::Redo;
    // The undo is taken like any other entry: its before is the state it replaced, so putting that
    // back is the redo.
    p.taken << *undo;
    p.words = redoWords(*undo);
    return plan(store, codePage, std::move(p));
}

// Does not look at plan.conflicts: the caller has to settle them first. The kind, the names taken
// and the words are set before replaceFiles() writes.
Result<void> carryOut(GameEdit &edit, BackupStore &store, const Plan &plan)
{
    QStringList takes;
    for (const BackupStore::Run &r : plan.taken) {
        takes << r.name;
        store.protect(r.name);
    }
    store.setKind(plan.kind, takes);
    edit.describe(plan.words);
    return edit.replaceFiles(plan.files);
}

} // namespace History
