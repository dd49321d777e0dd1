/*
 * Makes the crew of one career record invincible, or puts it back from its backup. Both verbs run
 * the same handler and differ only in the Change that the lambdas in crewCommand bind. The record
 * number and the career name are checked before withAction is called, so a usage error ends the
 * run before any action begins.
 */
#include "cli/action.h"
#include "cli/command.h"

#include "actions/career.h"
#include "actions/told.h"
#include "storage/gamepaths.h"

#include <QDir>

namespace {
enum class Change { Invincible, Restore };

int crew(const Call &call, Change change)
{
    bool ok = false;
    // The user counts rows from 1, the code from 0: "1" becomes 0, and "0" becomes -1 and is
    // refused. Text that is no number, or is too large for an int, leaves ok false.
    const int record = call.arguments[1].toInt(&ok) - 1;
    if (!ok || record < 0)
        return call.usageError(QStringLiteral("RECORD 是存档列表里的行号，从 1 起：%1").arg(call.arguments[1]));
    // A career's name, nothing more: a path would lead out of the careers
    // folder, where no backup is kept.
    const QString &name = call.arguments[0];
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(u'/') ||
        name.contains(u'\\') || name.contains(u':'))
        return call.usageError(
            QStringLiteral("“%1”不是存档的名字：存档名不能为空，不能是 . 或 ..，也不能含有 /、\\ 或盘符").arg(name));
    // Without --mode the value is an empty string, which toInt() turns into 0, the default named
    // in the help. AfterPatrol steps in when modeAt gives nothing for the number.
    const auto mode = GameFiles::Career::modeAt(call.options.value(QStringLiteral("mode")).toInt())
                          .value_or(GameFiles::Career::Mode::AfterPatrol);
    return withAction(call, false, [&](Action &action) {
        if (action.careersFolder().isEmpty()) {
            call.error(QStringLiteral("找不到存档文件夹：请用 --careers-dir 指定"));
            return 1;
        }
        const QString career = GamePaths::inFolder(action.careersFolder(), name);
        if (change == Change::Invincible)
            return action.finish(Crew::makeInvincible(action.edit(), career, record, mode),
                                 Done::crewInvincible.text());
        // The backup is looked at before the restore, so an unusable one can be told with its path
        // and reason. A failure of the edit itself is asked about first and ends the run without
        // blaming the backup.
        const Crew::Backup backup = Crew::backup(action.edit(), career, record, mode);
        if (action.edit().failed())
            return 1;
        if (backup.unusable) {
            call.error(QStringLiteral("没有可用的船员备份 %1：%2")
                           .arg(QDir::toNativeSeparators(backup.path), reasonText(*backup.unusable)));
            return 1;
        }
        return action.finish(Crew::restore(action.edit(), career, record, mode), Done::crewRestored.text());
    });
}
} // namespace

Command crewCommand()
{
    return {
        {{{{{"invincible"}, [](const Call &c) { return crew(c, Change::Invincible); }},
           {{"restore"}, [](const Call &c) { return crew(c, Change::Restore); }}},
          {QStringLiteral("CAREER"), QStringLiteral("RECORD")},
          QStringLiteral("存档记录的船员：无敌（invincible），或者恢复原样（restore）。RECORD：存档列表里的行号，从 1 起")}},
        Options::onGame() + QList<Option>{{QStringLiteral("mode"), QStringLiteral("0|1"),
                                           QStringLiteral("记录的状态：0 任务完成后待在基地中（默认），1 任务出发前待在基地中")},
                                          Options::evenIfRunning()}};
}
