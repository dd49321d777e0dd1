/*
 * Defines the backups command: a table ties the verbs list, restore and diff to functions that
 * each run inside an opened action. list only reads and prints. restore takes the lock, finds the
 * run and its files, puts them back as one edit and lets finish() give the status.
 */
#include "cli/action.h"
#include "cli/backupruns.h"
#include "cli/command.h"

#include "actions/restore.h"
#include "actions/told.h"

#include <algorithm>
#include <cstdio>

namespace {
int list(const Call &call)
{
    return withAction(call, true, [&](Action &action) {
        // Without an argument each line is a run and its number of files; with one, each line is a
        // file of that run.
        if (call.arguments.isEmpty()) {
            for (const BackupStore::Run &run : action.backups().runs())
                std::printf("%s\t%d\n", run.name.toUtf8().constData(), int(run.files.size()));
            return 0;
        }
        const auto run = runNamed(call, action.backups(), call.arguments[0]);
        if (!run)
            return 1;
        // A third field marks a file that cannot be put back here.
        for (const BackupStore::Entry &e : run->files)
            std::printf("%s\t%s%s\n", e.label().toUtf8().constData(),
                        e.existed ? QByteArray::number(e.size).constData() : "absent",
                        e.reachable() ? "" : "\tunreachable");
        return 0;
    });
}

int restore(const Call &call)
{
    return withAction(call, true, [&](Action &action) {
        if (action.edit().hold().failed()) // the run is read under the lock too
            return 1;
        const auto run = runNamed(call, action.backups(), call.arguments[0]);
        if (!run)
            return 1;
        const auto named = filesNamed(call, *run, call.arguments.mid(1));
        if (!named)
            return 1;
        // Refers into `named`, which lives until the end of this body, so the list is not copied.
        const QList<BackupStore::Entry> &files = *named;
        // One file outside the careers is enough for the note about a running game; a restore of
        // careers alone does not ask for it.
        if (std::any_of(files.begin(), files.end(), [](const BackupStore::Entry &e) { return e.area != BackupArea::Careers; }))
            action.changesGame();
        const Result<void> done = Backups::restore(action.edit(), action.backups(), files);
        // The hint is added only when the restore failed and a chosen careers file has no
        // reachable place.
        if (done.failed() && std::any_of(files.begin(), files.end(), [](const BackupStore::Entry &e) {
                return e.area == BackupArea::Careers && !e.reachable();
            }))
            call.error(QStringLiteral("找不到存档文件夹：请用 --careers-dir 指定"));
        // Called after a failure as well, since it also works out that exit status. The count is
        // of distinct files: the same label given twice counts as 1.
        return action.finish(done, Done::filesRestored.text().arg(files.size()));
    });
}
} // namespace

Command backupsCommand()
{
    const QString file = QStringLiteral("[FILE...]");
    // list has RUN in brackets and tests for a missing argument. restore and diff read
    // arguments[0] without a test, so their RUN has to stay required here.
    return {
        {{{{{"list"}, list}}, {QStringLiteral("[RUN]")},
          QStringLiteral("修改之前自动保留文件的各次备份（最新的在前），或者 RUN 保留的文件")},
         {{{{"restore"}, restore}}, {QStringLiteral("RUN"), file},
          QStringLiteral("把 RUN 保留的文件放回去（或者只放回按列表写法给出的几个），作为一次修改")},
         {{{{"diff"}, diff}}, {QStringLiteral("RUN"), file},
          QStringLiteral("RUN 之后改了什么：与现在的文件比较（或者只比较按列表写法给出的几个）")}},
        Options::onGame() + QList<Option>{Options::evenIfRunning()},
        {{QStringLiteral("list RUN"),
          QStringLiteral("每个文件一行：标签，大小或 \"absent\"；在这里无法放回时（没有存档文件夹、路径指向别处）"
                         "还有第三栏 \"unreachable\"。")},
         {QStringLiteral("diff RUN"),
          QStringLiteral("每处修改一行，以制表符分隔：区域、文件、节、键、旧值、新值。整个文件（替换、新建、删除）"
                         "没有节和键，旧值和新值是大小或 \"absent\"；新加的键没有旧值，删掉的键没有新值。字段里的"
                         "制表符、反斜杠和换行写作 \\t、\\\\ 和 \\n（回车写作 \\r）。")}}};
}
