/*
 * Carries edits from one game folder to another as a change file: exportChanges gathers steps of
 * the backup history into such a file, and apply plans one against the current game folder and
 * writes it as a single edit. Both do their work in a callback given to withAction and return the
 * exit status from it. Export goes from the named runs to steps, to collected changes, to an
 * atomic save. Apply reads the file, takes the lock, plans, prints one line for each planned item,
 * and reaches ChangeFile::apply only when nothing is refused and the conflicts, if there are any,
 * have an answer.
 */
#include "actions/told.h"
#include "cli/action.h"
#include "cli/backupruns.h"
#include "cli/command.h"

#include "actions/changefile.h"
#include "history/backupstore.h"
#include "storage/fileio.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {
// The word a script reads first on a line of `changes apply`.
const char *stateWord(ChangeFile::Item::State state)
{
    using S = ChangeFile::Item::State;
    // The switch has no default, so a compiler that warns about unhandled enumerators points here
    // when a state is added. The same five words are spelled out in the notes of changesCommand
    // and have to stay in step with them.
    switch (state) {
    case S::Write: return "write";
    case S::Already: return "same";
    case S::Conflict: return "conflict";
    case S::Skipped: return "skip";
    case S::Refused: return "refused";
    }
    // Reached only with a value outside the cases above; the printed line would then begin with
    // its tab.
    return "";
}

// The entries named (and with --since, that one and every later one) saved
// as one change file.
int exportChanges(const Call &call)
{
    // The last argument is the file and whatever stands before it is an ID: `3 5 out` gives the
    // path "out" and the IDs 3 and 5. last() needs a non-empty list, which rests on FILE being a
    // required argument of the form.
    const QString path = call.arguments.last();
    const QStringList ids = call.arguments.mid(0, call.arguments.size() - 1);
    const bool since = call.options.contains(QStringLiteral("since"));
    // FILE alone names no step to save. IDs and --since may be given together; the entries are
    // then the union of both.
    if (ids.isEmpty() && !since)
        return call.usageError(QStringLiteral("缺少参数：ID（或者 --since ID）"));
    return withAction(call, true, [&](Action &action) {
        const BackupStore &store = action.backups();
        QList<BackupStore::Run> entries;
        // Keyed by the run's name, so a run named twice, or named and also covered by --since, is
        // exported once. Entries keep the order in which they were first met: the named ones, then
        // those of --since.
        QSet<QString> taken;
        auto add = [&](const BackupStore::Run &run) {
            if (!taken.contains(run.name)) {
                taken.insert(run.name);
                entries << run;
            }
        };
        for (const QString &id : ids) {
            // One ID without a run ends the whole export with 1, before a file is written; the IDs
            // that were found are not saved on their own.
            const auto run = runNamed(call, store, id);
            if (!run)
                return 1;
            add(*run);
        }
        if (since) {
            const auto first = runNamed(call, store, call.options.value(QStringLiteral("since")));
            if (!first)
                return 1;
            // Runs with id 0 have no place in the numbering, so only the one that was named is
            // taken. With --since 5, runs 5 and 7 pass, while 4 and 0 fail the first test. With
            // --since naming an id 0 run "a", runs numbered above 0 pass, "a" passes by its name,
            // and another id 0 run "b" is left out.
            for (const BackupStore::Run &run : store.runs())
                if (run.id >= first->id && (run.id != 0 || run.name == first->name))
                    add(run);
        }
        auto steps = ChangeFile::stepsOf(store, entries);
        if (!steps) {
            call.error(reasonText(steps.error()));
            return 1;
        }
        ChangeFile::Collected collected = ChangeFile::collect(*steps, call.settings.gameDir, action.codePage());
        // What collect leaves over is told on stderr but does not fail the export; only a result
        // without changes does, below.
        for (const QString &line : uncarriedTexts(collected.left))
            call.error(line);
        if (collected.changes.isEmpty()) {
            call.error(QStringLiteral("这些步骤里没有可以导出的修改，没有写文件"));
            return 1;
        }
        collected.changes.program = QStringLiteral(SALTMERE_VERSION);
        // Only the folder's own name goes into the file, not its path. It is made absolute and
        // cleaned first, because fileName() of "." is "." and of a path ending in a slash is
        // empty: "/games/demo/" gives "demo".
        collected.changes.game = QFileInfo(QDir::cleanPath(QDir(call.settings.gameDir).absolutePath())).fileName();
        collected.changes.time = QDateTime::currentDateTime();
        if (auto saved = saveFileAtomically(path, ChangeFile::write(collected.changes)); saved.failed()) {
            call.error(QStringLiteral("无法写入 %1：%2").arg(QDir::toNativeSeparators(path), reasonText(saved.error())));
            return 1;
        }
        call.done(Done::changesExported.text()
                      .arg(collected.changes.keys.size())
                      .arg(collected.changes.blocks.size())
                      .arg(QDir::toNativeSeparators(path)));
        return 0;
    });
}

int apply(const Call &call)
{
    using S = ChangeFile::Item::State;
    const bool dryRun = call.options.contains(QStringLiteral("dry-run"));
    const bool takeMine = call.options.contains(QStringLiteral("take-mine"));
    const bool keepTheirs = call.options.contains(QStringLiteral("keep-theirs"));
    // Both options answer the same question in opposite ways, so the pair is refused before the
    // file is even read.
    if (takeMine && keepTheirs)
        return call.usageError(QStringLiteral("--take-mine 和 --keep-theirs 只能选一个"));
    const QString &path = call.arguments[0];
    return withAction(call, true, [&](Action &action) {
        // Read before the lock is taken, so a file that cannot be used is refused without holding
        // the game's files.
        const ChangeFile::Read read = ChangeFile::readFile(path, action.codePage());
        if (!read.changes) {
            call.error(
                QStringLiteral("%1 不能应用：%2").arg(QDir::toNativeSeparators(path), refusalText(read.refusal)));
            return 1;
        }
        if (action.edit().hold().failed()) // planned and written under one lock
            return 1;
        const ChangeFile::Plan plan = ChangeFile::plan(action.edit(), *read.changes, action.careersFolder());
        if (plan.failure) {
            // A read through the edit was told when it failed.
            if (!action.edit().failed())
                call.error(failureMessage(*plan.failure, QStringLiteral(" ")));
            return 1;
        }
        QString out;
        // The list is printed before the refusals and conflicts are judged, so a script gets every
        // line even when the run then ends with 1. A line is the state, a tab, the item's text
        // and, where there is one, the reason in full-width parentheses.
        for (const ChangeFile::Item &item : plan.items) {
            out += QString::fromLatin1(stateWord(item.state)) + u'\t' + changeItemText(item);
            if (const QString reason = changeItemReason(item); !reason.isEmpty())
                out += QStringLiteral("（%1）").arg(reason);
            out += u'\n';
        }
        printText(stdout, out);
        // A single refused item stops the whole file, and no option overrides that, unlike a
        // conflict.
        if (plan.refused()) {
            call.error(QStringLiteral("%1 不能应用：有 %2 处在这里无法做到，什么都没有写入")
                           .arg(QDir::toNativeSeparators(path))
                           .arg(plan.count(S::Refused)));
            return 1;
        }
        const int conflicts = plan.count(S::Conflict);
        // Judged before --dry-run returns, so a dry run with unanswered conflicts ends with 1 as
        // the real one would; with --take-mine or --keep-theirs it goes on and ends with 0.
        if (conflicts > 0 && !takeMine && !keepTheirs) {
            call.error(QStringLiteral("有 %1 处冲突：文件现在的值既不是记录的旧值也不是新值。"
                                      "用 --take-mine 写入修改文件里的值，或用 --keep-theirs 保留现在的值；什么都没有写入")
                           .arg(conflicts));
            return 1;
        }
        if (dryRun)
            return 0;
        // One answer for each item of the plan, all alike: true with --take-mine, otherwise false,
        // which keeps the file's present value where there is a conflict.
        const QList<bool> mine(plan.items.size(), takeMine);
        // Counts what the closing message reports: with 5 items to write and 2 conflicts it is 7
        // under --take-mine and 5 under --keep-theirs.
        const int written = plan.count(S::Write) + (takeMine ? conflicts : 0);
        return action.finish(
            ChangeFile::apply(action.edit(), plan, mine, action.careersFolder(), QFileInfo(path).fileName()),
            Done::changeFileApplied.text().arg(QFileInfo(path).fileName()).arg(written));
    });
}
} // namespace

Command changesCommand()
{
    // The options belong to the command and not to a verb, so each description of its own options
    // opens with the verb it is meant for.
    return {
        {{{{{"export"}, exportChanges}}, {QStringLiteral("[ID...]"), QStringLiteral("FILE")},
          QStringLiteral("把历史里的这几步（或者 --since ID 起的每一步）的修改存成一个修改文件 FILE，"
                         "可以应用到别的游戏目录")},
         {{{{"apply"}, apply}}, {QStringLiteral("FILE")},
          QStringLiteral("把修改文件里的修改应用到这个游戏目录，作为一次修改：文件现在是记录的旧值的键写入新值，"
                         "已经是新值的不动，其余的是冲突")}},
        Options::onGame() + QList<Option>{
            Options::evenIfRunning(),
            {QStringLiteral("since"), QStringLiteral("ID"), QStringLiteral("导出：这一步和它之后的每一步。")},
            {QStringLiteral("dry-run"), {}, QStringLiteral("应用：只列出会做什么，什么都不写。")},
            {QStringLiteral("take-mine"), {}, QStringLiteral("应用：冲突的键写入修改文件里的值。")},
            {QStringLiteral("keep-theirs"), {}, QStringLiteral("应用：冲突的键保留文件现在的值。")}},
        {{QStringLiteral("apply FILE"),
          QStringLiteral("每处修改一行：write（会写入）、same（已经是新值）、conflict（冲突）、skip（跳过）或 "
                         "refused（在这里无法做到），制表符，然后是这处修改。有冲突而没有给出 --take-mine 或 "
                         "--keep-theirs、或者有 refused 时，退出码为 1，什么都不写。")}}};
}
