/*
 * Finds the files of a backup run by id and label, and prints how they differ from the present
 * ones. Each lookup tells its own error and returns nothing, so a caller only has to return 1.
 * diff() narrows the run to the named files before printing.
 */
#include "actions/told.h"
#include "backupruns.h"

#include "cli/action.h"

#include "actions/changelist.h"

#include <algorithm>
#include <cstdio>

namespace {
using ChangeList::field;

// One file that cannot be compared does not stop the others: it is told and skipped, and the
// status becomes 1 although the remaining rows are printed.
int printChanges(const Call &call, const BackupStore &store, const BackupStore::Run &run,
                 const QString &gameDir, const CodePage &codePage)
{
    using Kind = ChangeList::Change::Kind;
    bool failed = false;
    QByteArray out;
    for (const ChangeList::FileChanges &file : ChangeList::forRun(store, run, gameDir, codePage)) {
        const QString label = file.entry.label();
        if (file.error) {
            call.error(QStringLiteral("无法比较 %1：%2").arg(label, reasonText(*file.error)));
            failed = true;
            continue;
        }
        if (file.changedSince && !file.changes.isEmpty())
            call.error(QStringLiteral("%1 在这次修改之后又被修改过，列出的是与它现在的差别").arg(label));
        for (const ChangeList::Change &c : file.changes) {
            // Changes to a whole file keep the section and key columns but leave them empty, so
            // each row has six fields. A new file has "absent" as its old value, a deleted one as
            // its new value.
            const bool whole = c.kind == Kind::NewFile || c.kind == Kind::DeletedFile || c.kind == Kind::Replaced;
            QString before = c.before, after = c.after;
            if (c.kind == Kind::NewFile)
                before = QStringLiteral("absent");
            if (c.kind == Kind::DeletedFile)
                after = QStringLiteral("absent");
            out += field(areaName(file.entry.area)) + '\t' + field(file.entry.relative) + '\t' +
                   (whole ? QByteArray() : field(c.section)) + '\t' + (whole ? QByteArray() : field(c.key)) + '\t' +
                   field(before) + '\t' + field(after) + '\n';
        }
    }
    // Written by length and not as a format string, so a % in a value comes out unchanged.
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return failed ? 1 : 0;
}
} // namespace

std::optional<BackupStore::Run> runNamed(const Call &call, const BackupStore &store, const QString &id)
{
    auto run = store.run(id);
    if (!run) {
        call.error(reasonText(run.error()));
        return std::nullopt;
    }
    return *run;
}

std::optional<QList<BackupStore::Entry>> filesNamed(const Call &call, const BackupStore::Run &run,
                                                    const QStringList &labels)
{
    if (labels.isEmpty())
        return run.files;
    QList<BackupStore::Entry> files;
    // Labels A, B, A give the files A and B, in the order asked for.
    QStringList seen;
    for (const QString &label : labels) {
        // A file named twice is one file, put back once and counted once.
        if (seen.contains(label))
            continue;
        seen << label;
        const auto it = std::find_if(run.files.begin(), run.files.end(),
                                     [&](const BackupStore::Entry &e) { return e.label() == label; });
        // One unknown label refuses the whole request, so a caller never works on just some of the
        // files that were named.
        if (it == run.files.end()) {
            call.error(QStringLiteral("这次备份里没有 %1").arg(label));
            return std::nullopt;
        }
        files << *it;
    }
    return files;
}

int diff(const Call &call)
{
    return withAction(call, true, [&](Action &action) {
        auto chosen = runNamed(call, action.backups(), call.arguments[0]);
        if (!chosen)
            return 1;
        // mid(1) skips the run's id; with nothing after it the list is empty, which stands for
        // every file.
        const auto named = filesNamed(call, *chosen, call.arguments.mid(1));
        if (!named)
            return 1;
        chosen->files = *named;
        return printChanges(call, action.backups(), *chosen, call.settings.gameDir, action.codePage());
    });
}
