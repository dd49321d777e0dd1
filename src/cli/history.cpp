/*
 * Lists the steps kept in the backup store, and undoes or redoes them. Undo and redo share step(),
 * which takes the lock, makes a plan, stops at conflicts unless --force is given, and then carries
 * the plan out as an edit. list only reads the runs and prints one line for each, its columns
 * separated by tabs.
 */
#include "actions/told.h"
#include "cli/action.h"
#include "cli/backupruns.h"
#include "cli/command.h"

#include "actions/changelist.h"
#include "actions/history.h"
#include "history/backupstore.h"

#include <cstdio>

namespace {
int list(const Call &call)
{
    using ChangeList::field;
    return withAction(call, true, [](Action &action) {
        QByteArray out;
        for (const BackupStore::Run &run : action.backups().runs()) {
            QStringList files;
            for (const BackupStore::Entry &e : run.files)
                files << e.label();
            QString words = entryWords(run);
            // A run with a damaged manifest is still listed, with a mark after its words, so it
            // does not silently drop out of the history.
            if (run.damaged())
                words += QStringLiteral("（清单已损坏）");
            // Each column goes through field() on its own, and the separators are added outside
            // it; a new column should be built the same way and described in the notes of
            // historyCommand.
            out += field(run.name) + '\t' + field(run.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) + '\t' +
                   field(words) + '\t' + field(files.join(QStringLiteral(", "))) + '\n';
        }
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        return 0;
    });
}

enum class Step { Undo, Redo };

// An undo or a redo: read and checked under the lock, written only when no
// file was changed since (or when forced).
int step(const Call &call, Step which)
{
    const bool undo = which == Step::Undo;
    const QString to = call.options.value(QStringLiteral("to"));
    // The options are declared for the whole command, so the parser does not tie --to to undo;
    // that rule is kept here, before any action begins.
    if (!undo && call.options.contains(QStringLiteral("to")))
        return call.usageError(QStringLiteral("--to 只能用于 history undo"));
    // planUndo gets an empty string both when --to is missing and when its value is empty. Without
    // this check `--to=` would pass for a plain undo of the latest step.
    if (undo && call.options.contains(QStringLiteral("to")) && to.isEmpty())
        return call.usageError(QStringLiteral("--to 需要一步的编号，例如 --to 12"));
    return withAction(call, true, [&](Action &action) {
        if (action.edit().hold().failed())
            return 1;
        auto plan = undo ? History::planUndo(action.backups(), action.codePage(), to)
                         : History::planRedo(action.backups(), action.codePage());
        if (!plan) {
            call.error(reasonText(plan.error()));
            return 1;
        }
        // With --force the conflicts are neither listed nor counted, and the plan goes on to
        // carryOut as it is. Without it each file is told on stderr, with its differing keys
        // indented below, and the run ends with 1.
        if (!plan->conflicts.isEmpty() && !call.options.contains(QStringLiteral("force"))) {
            call.error(QStringLiteral("这些文件在那之后又被修改过，没有做任何修改（用 --force 仍然%1）：")
                           .arg(undo ? QStringLiteral("撤销") : QStringLiteral("重做")));
            for (const History::Conflict &c : plan->conflicts) {
                // The colon is added only when keys follow; a conflict without keys is just the
                // file's label.
                call.error(c.keys.isEmpty() ? c.label : c.label + QStringLiteral("："));
                for (const QString &key : c.keys)
                    call.error(QStringLiteral("    ") + key);
            }
            (void)action.edit().end();
            return 1;
        }
        const Result<void> done = History::carryOut(action.edit(), action.backups(), *plan);
        // The message quotes the plan's words without their first three characters, so a change in
        // how those words begin has to be matched here. Both values go into one arg() call, which
        // replaces them together: a "%1" inside the words is left as text.
        return action.finish(done, QStringLiteral("已%1“%2”")
                                       .arg(undo ? QStringLiteral("撤销") : QStringLiteral("重做"),
                                            plan->words.mid(3)));
    });
}
} // namespace

Command historyCommand()
{
    // The lambdas bind the direction, so step() never has to read the verb's words again. --to and
    // --force are declared once for all four forms.
    return {
        {{{{{"list"}, list}}, {}, QStringLiteral("修改的历史，每一步一行，最新的在前")},
         {{{{"diff"}, diff}}, {QStringLiteral("ID"), QStringLiteral("[FILE...]")},
          QStringLiteral("第 ID 步之后改了什么：与现在的文件比较（或者只比较给出的几个），格式同 backups diff")},
         {{{{"undo"}, [](const Call &c) { return step(c, Step::Undo); }}}, {},
          QStringLiteral("撤销最近一步还没有撤销的修改；--to ID：撤销从最近一步到第 ID 步的全部修改，作为一步")},
         {{{{"redo"}, [](const Call &c) { return step(c, Step::Redo); }}}, {}, QStringLiteral("重做最近一次撤销")}},
        Options::onGame() + QList<Option>{Options::evenIfRunning(),
                                          {QStringLiteral("to"), QStringLiteral("ID"), QStringLiteral("撤销到第 ID 步之前（history undo）")},
                                          {QStringLiteral("force"), QString(),
                                           QStringLiteral("文件在那之后又被修改过时仍然撤销或重做，覆盖那些修改")}},
        {{QStringLiteral("list"),
          QStringLiteral("每一步一行，以制表符分隔：编号、时间（yyyy-MM-dd HH:mm:ss）、做了什么、文件（以“, ”分隔）。"
                         "编号写作 12 或 #12；旧版本的备份以它的名字为编号。")},
         {QStringLiteral("undo|redo"),
          QStringLiteral("要放回的文件在那之后又被修改过时，什么也不写，退出状态为 1，并在错误输出上列出文件和不同的键。")}}};
}
