/*
 * Carries out the commands a script can call and lists them in actionCommands(), the table that
 * ties words, arguments and options to a function. Such a function opens an Action, reads or
 * changes files through its GameEdit and BackupStore, and, when it changes the game folder or the
 * careers, returns what Action::finish() says. Restoring, applying and undoing call hold() before
 * they read, so that what they decide on cannot change before they write. The number returned is
 * the exit status: 0 done, 1 failed, 2 wrong usage, 3 changed but not confirmed.
 */
#include "commands.h"
#include "actions/told.h"

#include "actions/backups.h"
#include "actions/changefile.h"
#include "actions/changelist.h"
#include "actions/basecfg.h"
#include "actions/career.h"
#include "actions/gameedit.h"
#include "actions/history.h"
#include "actions/replacements.h"
#include "host/documents.h"
#include "host/gamefolder.h"
#include "host/recovery.h"
#include "host/runninggame.h"
#include "host/command.h"
#include "host/virtualstorefolders.h"
#include "profile/codepage.h"
#include "storage/gamepaths.h"

#include <QDateTime>
#include <QDir>
#include <QSet>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace {
using ChangeList::field;

// `backups diff`: the change list, a line a change. A file that cannot be
// compared is named on the error output, and the exit status says so.
// The files of a run that the labels name (as `backups list RUN` prints
// them), every file for no label; nothing, told, when one names none.
std::optional<QList<BackupStore::Entry>> filesNamed(const Call &call, const BackupStore::Run &run,
                                                    const QStringList &labels)
{
    // With labels given, the result follows their order, and one unknown label refuses them all,
    // so a restore does not go ahead with a part of what was asked for.
    if (labels.isEmpty())
        return run.files;
    QList<BackupStore::Entry> files;
    QStringList seen;
    for (const QString &label : labels) {
        // A file named twice is one file, put back once and counted once.
        if (seen.contains(label))
            continue;
        seen << label;
        const auto it = std::find_if(run.files.begin(), run.files.end(),
                                     [&](const BackupStore::Entry &e) { return e.label() == label; });
        if (it == run.files.end()) {
            call.error(QStringLiteral("这次备份里没有 %1").arg(label));
            return std::nullopt;
        }
        files << *it;
    }
    return files;
}

// One file that cannot be compared does not stop the others: it is told on the error output, the
// rest is still listed, and the status becomes 1. The lines are gathered and written in one go
// after the loop.
int printChanges(const Call &call, const BackupStore &store, const BackupStore::Run &run,
                 const QString &gameDir, const CodePage &codePage)
{
    using Kind = ChangeList::Change::Kind;
    bool failed = false;
    QByteArray out;
    for (const ChangeList::FileChanges &file : ChangeList::forRun(store, run, gameDir, codePage)) {
        const QString label = file.entry.label();
        if (!file.error.isEmpty()) {
            call.error(QStringLiteral("无法比较 %1：%2").arg(label, file.error));
            failed = true;
            continue;
        }
        if (file.changedSince && !file.changes.isEmpty())
            call.error(QStringLiteral("%1 在这次修改之后又被修改过，列出的是与它现在的差别").arg(label));
        for (const ChangeList::Change &c : file.changes) {
            // A change to a whole file has no section or key. Both columns stay, but empty, so
            // that a line has six fields for each kind of change.
            const bool whole = c.kind == Kind::NewFile || c.kind == Kind::DeletedFile || c.kind == Kind::Replaced;
            QString before = c.before, after = c.after;
            // The missing side of a new or deleted file is the word "absent", as in backups list.
            // An empty value is kept for a key that was added or removed.
            if (c.kind == Kind::NewFile)
                before = QStringLiteral("absent");
            if (c.kind == Kind::DeletedFile)
                after = QStringLiteral("absent");
            out += field(areaName(file.entry.area)) + '\t' + field(file.entry.relative) + '\t' +
                   (whole ? QByteArray() : field(c.section)) + '\t' + (whole ? QByteArray() : field(c.key)) + '\t' +
                   field(before) + '\t' + field(after) + '\n';
        }
    }
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return failed ? 1 : 0;
}


// What every action shares: the game folder checked, the careers folder
// found, what a crash left behind finished, the edit session under the
// game's lock, its backups; at the end, the disk's word on the change.
class Action {
public:
    // Keeps a reference: the Call has to outlive the Action, and the callbacks set in open() point
    // to it as well.
    explicit Action(const Call &call) : m_call(call) {}
    // m_edit holds the address of m_backups and a callback with this, so a copy would go on
    // working with the members of the object it was copied from.
    Action(const Action &) = delete;
    Action &operator=(const Action &) = delete;

    // Nothing when the action can start; else its exit status.
    std::optional<int> open(bool needsGame)
    {
        // The order matters: interrupted changes are finished before the session and the backups
        // are set up, so that the action starts from files that are whole again.
        const Settings &s = m_call.settings;
        // crew passes false for needsGame: it works on the careers folder and can do without a
        // game folder.
        if (needsGame && !GameFolder::holdsGame(s.gameDir)) {
            m_call.error(QStringLiteral("%1 不是游戏目录：里面没有 data/cfg/basic.cfg").arg(QDir::toNativeSeparators(s.gameDir)));
            return 1;
        }
        m_careersFolder = Documents::careersFolder(s.gameDir, s.careersDir);
        const StorageFolders folders = programFolders();
        if (const QStringList notice = VirtualStoreFolders::notice(s.virtualStore, s.gameDir); !notice.isEmpty())
            m_call.error(notice.join(u' '));
        // Told when another writer makes this one wait, in the recovery or in the change.
        const auto waiting = [call = &m_call](const QString &folder, const std::optional<GameLock::Holder> &holder) {
            call->error(QStringLiteral("另一个修改器正在修改 %1，等它完成……%2")
                            .arg(QDir::toNativeSeparators(folder),
                                 holder ? QStringLiteral("（%1）").arg(holderText(*holder)) : QString()));
        };
        // The recovery can end in three ways: problems are told and do not stop the action by
        // themselves, while busy and unfinished do, both with status 1.
        std::optional<Error> busy;
        bool unfinished = false;
        for (const QString &problem : recoverInterruptedChanges(folders, s.gameDir, m_careersFolder, s.virtualStore,
                                                                &busy, waiting, &unfinished))
            m_call.error(problem);
        if (busy) {
            m_call.error(failureMessage(*busy, QStringLiteral(" ")));
            return 1;
        }
        if (unfinished)
            return 1;
        m_codePage = CodePage::byName(s.codePage);
        m_edit.emplace(ProfileSession(s.gameDir, *m_codePage, folders, s.virtualStore));
        m_backups.emplace(s.gameDir, m_careersFolder, folders.backups());
        m_backups->setVirtualStore(s.virtualStore);
        m_edit->setBackups(&*m_backups);
        // Where the window only shows, a command writes nothing either: a
        // folder without write bits is the player's mark also for root.
        if (const auto refused = GameFolder::unwritable(s.gameDir, m_careersFolder, s.virtualStore); !refused.isEmpty())
            m_edit->setReadOnly(Error{Error::Kind::ReadOnly, refused.first().folder, refused.first().reason});
        // Remembers over the whole session whether a failure was unconfirmed, meaning that files
        // were changed but the disk did not confirm it. finish() then returns 3 instead of 1.
        m_edit->onFailure = [this](const Error &failure) {
            m_changedAnyway = m_changedAnyway || failure.unconfirmed();
            m_call.error(failureMessage(failure, QStringLiteral(" ")));
        };
        // The program's name is written beside it.
        m_edit->lockFolders({s.gameDir, m_careersFolder}, m_call.commandLine.join(u' '));
        m_edit->onWait = waiting;
        // A running game writes its careers over this change when it saves:
        // refused unless the caller says it knows.
        if (!m_call.options.contains(QStringLiteral("even-if-running"))) {
            // Returning true lets the change go on; false refuses it, after the caller was told
            // which program and process is in the way. The option works just for commands that
            // list it, since the parser refuses an unknown one: see evenIfRunning in
            // actionCommands().
            m_edit->guardChanges(m_careersFolder, [call = &m_call, gameDir = s.gameDir] {
                const auto game = RunningGame::find(gameDir);
                if (!game)
                    return true;
                call->error(QStringLiteral("%1（%2，进程 %3）要修改，请加上 --even-if-running。")
                                .arg(RunningGame::question(), QDir::toNativeSeparators(game->program))
                                .arg(game->pid));
                return false;
            });
        }
        return std::nullopt;
    }

    // These accessors need an open() that returned nothing; before that the optionals behind them
    // are empty.
    GameEdit &edit() { return *m_edit; }
    BackupStore &backups() { return *m_backups; }
    const CodePage &codePage() const { return *m_codePage; }
    // Empty when there is none.
    const QString &careersFolder() const { return m_careersFolder; }

    // The action changes the game's own files (not the careers): a running
    // game sees the change only when it starts again.
    void changesGame() { m_changesGame = true; }

    // The change made and confirmed by the disk: the window's message for
    // it, and 0. Nothing is said to have succeeded that did not.
    int finish(bool done, const QString &success)
    {
        // A verb whose action did not name itself: the script's words.
        m_edit->describe(QStringLiteral("脚本：") + (QStringList{m_call.command} + m_call.words).join(u' '));
        // end() is called only after the action itself succeeded, and the success is printed only
        // when end() agrees.
        if (done && m_edit->end()) {
            m_call.done(success);
            // A result of 0 means that there is no step to name, and then no number is printed.
            if (const qint64 entry = m_backups->lastEntry())
                m_call.done(QStringLiteral("已记录为第 %1 步").arg(entry));
            // The game reads its base configuration when it starts.
            if (m_changesGame && RunningGame::find(m_call.settings.gameDir))
                m_call.error(RunningGame::laterNote());
            // The note about a running game goes to the error output, yet the status stays 0: the
            // change was made.
            return 0;
        }
        return m_changedAnyway ? 3 : 1;
    }

private:
    const Call &m_call;
    QString m_careersFolder;
    std::optional<CodePage> m_codePage;
    std::optional<GameEdit> m_edit;
    std::optional<BackupStore> m_backups;
    bool m_changedAnyway = false;
    bool m_changesGame = false;
};

int fatigue(const Call &call)
{
    Action action(call);
    if (const auto status = action.open(true))
        return *status;
    const QString &what = call.words[0];
    if (what == QLatin1String("status")) {
        // There are three answers: off, on, or nothing, which is printed as unknown. failed() is
        // asked before the printing, so a session that failed ends with 1 and is not reported as
        // unknown.
        const auto off = FatigueSwitch::isOff(action.edit());
        if (action.edit().failed())
            return 1;
        std::puts(!off ? "unknown" : *off ? "off" : "on");
        return 0;
    }
    // Comes after the status branch, since a query changes nothing and needs no note about a
    // running game.
    action.changesGame();
    if (what == QLatin1String("off"))
        return action.finish(FatigueSwitch::switchOff(action.edit()), Done::fatigueOff.text());
    return action.finish(FatigueSwitch::restoreDefault(action.edit()), Done::fatigueDefault.text());
}

int crew(const Call &call)
{
    bool ok = false;
    // Row 1 becomes record 0. "0" and "-5" give a negative record and "abc" leaves ok false; all
    // three are refused before anything is opened.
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
    // Without --mode the empty text converts to 0, the same as "--mode 0". AfterPatrol also stands
    // in for a number that modeAt() does not know.
    const auto mode = GameFiles::Career::modeAt(call.options.value(QStringLiteral("mode")).toInt())
                          .value_or(GameFiles::Career::Mode::AfterPatrol);
    Action action(call);
    if (const auto status = action.open(false))
        return *status;
    // open() lets a missing careers folder pass, so it has to be checked here, before a path is
    // built from it.
    if (action.careersFolder().isEmpty()) {
        call.error(QStringLiteral("找不到存档文件夹：请用 --careers-dir 指定"));
        return 1;
    }
    const QString career = GamePaths::inFolder(action.careersFolder(), name);
    if (call.words[0] == QLatin1String("invincible"))
        return action.finish(Crew::makeInvincible(action.edit(), career, record, mode),
                             Done::crewInvincible.text());
    // The backup is looked at before the restore, so that its path and the reason it cannot be
    // used can be told. A failure of the session is asked for first and gets no message here, as
    // onFailure is there to tell it.
    const Crew::Backup backup = Crew::backup(action.edit(), career, record, mode);
    if (action.edit().failed())
        return 1;
    if (!backup.unusable.isEmpty()) {
        call.error(QStringLiteral("没有可用的船员备份 %1：%2").arg(QDir::toNativeSeparators(backup.path), backup.unusable));
        return 1;
    }
    return action.finish(Crew::restore(action.edit(), career, record, mode), Done::crewRestored.text());
}

int replace(const Call &call)
{
    using K = GameFiles::Packs::Kind;
    struct Form {
        const char *what;
        K raise, restore;
    };
    static const Form forms[] = {
        {"armour", K::ArmourRaise, K::ArmourRestore},
        {"speed", K::SpeedRaise, K::SpeedRestore},
        {"torpedo", K::TorpedoRaise, K::TorpedoRestore},
    };
    // The search finds a row as long as forms has one for each first word that actionCommands()
    // lists for replace. A word added there needs a row here.
    const Form *form = std::find_if(std::begin(forms), std::end(forms),
                                    [&](const Form &f) { return call.words[0] == QLatin1String(f.what); });
    const bool raise = call.words[1] == QLatin1String("raise");
    std::optional<GameFiles::Boat> boat;
    if (!call.arguments.isEmpty()) {
        const QStringList &boats = GameFiles::Packs::boatTypes();
        // The position in boatTypes() is what boatAt() takes, so the two must keep the same order.
        // Upper and lower case make no difference.
        for (int i = 0; i < boats.size(); ++i)
            if (boats[i].compare(call.arguments[0], Qt::CaseInsensitive) == 0)
                boat = GameFiles::Packs::boatAt(i);
        if (!boat)
            return call.usageError(
                QStringLiteral("没有这种潜艇型号：%1（可以是 %2）").arg(call.arguments[0], boats.join(u' ')));
    }
    Action action(call);
    if (const auto status = action.open(true))
        return *status;
    const K kind = raise ? form->raise : form->restore;
    action.changesGame();
    return action.finish(Replacements::apply(action.edit(), kind, boat), Done::replaced(kind).text());
}

// Puts back the whole basic.cfg, where "fatigue on" goes through restoreDefault() for the fatigue
// alone.
int restoreDefault(const Call &call)
{
    Action action(call);
    if (const auto status = action.open(true))
        return *status;
    action.changesGame();
    return action.finish(FatigueSwitch::restoreDefaultBasicCfg(action.edit()),
                         Done::basicCfgRestored.text());
}

// Listing opens an Action as well, so a change cut short by a crash is dealt with before the
// backups are read. Without RUN it prints a name and a file count for each run, with RUN the files
// of that one.
int backupsList(const Call &call)
{
    Action action(call);
    if (const auto status = action.open(true))
        return *status;
    if (call.arguments.isEmpty()) {
        for (const BackupStore::Run &run : action.backups().runs())
            std::printf("%s\t%d\n", run.name.toUtf8().constData(), int(run.files.size()));
        return 0;
    }
    const auto run = action.backups().run(call.arguments[0]);
    if (!run) {
        call.error(reasonText(run.error()));
        return 1;
    }
    // A third field marks a file that cannot be put back here.
    for (const BackupStore::Entry &e : run->files)
        std::printf("%s\t%s%s\n", e.label().toUtf8().constData(),
                    e.existed ? QByteArray::number(e.size).constData() : "absent",
                    e.unreachable.isEmpty() ? "" : "\tunreachable");
    return 0;
}

int backupsRestore(const Call &call)
{
    Action action(call);
    if (const auto status = action.open(true))
        return *status;
    if (!action.edit().hold()) // the run is read under the lock too
        return 1;
    const auto run = action.backups().run(call.arguments[0]);
    if (!run) {
        call.error(reasonText(run.error()));
        return 1;
    }
    const auto named = filesNamed(call, *run, call.arguments.mid(1));
    if (!named)
        return 1;
    const QList<BackupStore::Entry> &files = *named;
    // Careers alone need no note that a running game sees the change later; one file from another
    // area is enough for it.
    if (std::any_of(files.begin(), files.end(), [](const BackupStore::Entry &e) { return e.area != BackupArea::Careers; }))
        action.changesGame();
    const bool done = Backups::restore(action.edit(), action.backups(), files);
    // A hint on top of the failure itself, for a career file that has no place to go back to.
    // finish() is still called with false, since it chooses the exit status.
    if (!done && std::any_of(files.begin(), files.end(), [](const BackupStore::Entry &e) {
            return e.area == BackupArea::Careers && !e.unreachable.isEmpty();
        }))
        call.error(QStringLiteral("找不到存档文件夹：请用 --careers-dir 指定"));
    return action.finish(done, Done::filesRestored.text().arg(files.size()));
}

// Serves "history diff" too, whose ID takes the place of RUN. Nothing is written, so finish() is
// not called and printChanges() gives the status.
int backupsDiff(const Call &call)
{
    Action action(call);
    if (const auto status = action.open(true))
        return *status;
    const auto run = action.backups().run(call.arguments[0]);
    if (!run) {
        call.error(reasonText(run.error()));
        return 1;
    }
    BackupStore::Run chosen = *run;
    const auto named = filesNamed(call, *run, call.arguments.mid(1));
    if (!named)
        return 1;
    chosen.files = *named;
    return printChanges(call, action.backups(), chosen, call.settings.gameDir, action.codePage());
}
// The word a script reads first on a line of `changes apply`.
const char *stateWord(ChangeFile::Item::State state)
{
    using S = ChangeFile::Item::State;
    // Scripts read these words, and the notes of changes apply list them, so a new state needs a
    // word in both places. The return after the switch is for a value outside the enum.
    switch (state) {
    case S::Write: return "write";
    case S::Already: return "same";
    case S::Conflict: return "conflict";
    case S::Skipped: return "skip";
    case S::Refused: return "refused";
    }
    return "";
}

// The entries named (and with --since, that one and every later one) saved
// as one change file.
int changesExport(const Call &call)
{
    // FILE comes last: "12 13 out" gives the ids 12 and 13 and the path out. The parser has made
    // sure of at least one argument, so last() is valid.
    const QString path = call.arguments.last();
    const QStringList ids = call.arguments.mid(0, call.arguments.size() - 1);
    const bool since = call.options.contains(QStringLiteral("since"));
    // The parser lets ID be left out for the sake of --since, so the case with neither is caught
    // here.
    if (ids.isEmpty() && !since)
        return call.usageError(QStringLiteral("缺少参数：ID（或者 --since ID）"));
    Action action(call);
    if (const auto status = action.open(true))
        return *status;
    const BackupStore &store = action.backups();
    QList<BackupStore::Run> entries;
    QSet<QString> taken;
    // A step may be named twice, or be named and also fall under --since; its name makes sure that
    // it is taken once.
    auto add = [&](const BackupStore::Run &run) {
        if (!taken.contains(run.name)) {
            taken.insert(run.name);
            entries << run;
        }
    };
    for (const QString &id : ids) {
        auto run = store.run(id);
        if (!run) {
            call.error(reasonText(run.error()));
            return 1;
        }
        add(*run);
    }
    if (since) {
        auto first = store.run(call.options.value(QStringLiteral("since")));
        if (!first) {
            call.error(reasonText(first.error()));
            return 1;
        }
        // With --since 12, the runs with an id of 12 or more are taken. Backups with id 0 cannot
        // be ordered by number: one named in --since is taken itself, together with the numbered
        // steps, but without the other backups of id 0.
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
    // What could not go into the file is told, but does not stop the export as long as there is
    // something left to write.
    for (const QString &line : collected.left)
        call.error(line);
    if (collected.changes.isEmpty()) {
        call.error(QStringLiteral("这些步骤里没有可以导出的修改，没有写文件"));
        return 1;
    }
    collected.changes.program = QStringLiteral(SALTMERE_VERSION);
    // The path is made absolute and cleaned before its last part is taken: "." or a path with a
    // slash at the end would give no usable folder name.
    collected.changes.game = QFileInfo(QDir::cleanPath(QDir(call.settings.gameDir).absolutePath())).fileName();
    collected.changes.time = QDateTime::currentDateTime();
    // The file is saved directly and not through the GameEdit, so the export adds no step to the
    // history and finish() is not called.
    if (auto saved = saveFileAtomically(path, ChangeFile::write(collected.changes)); saved.failed()) {
        call.error(QStringLiteral("无法写入 %1：%2").arg(QDir::toNativeSeparators(path), reasonText(saved.error())));
        return 1;
    }
    call.done(QStringLiteral("已导出 %1 个键和 %2 个文件到 %3")
                  .arg(collected.changes.keys.size())
                  .arg(collected.changes.blocks.size())
                  .arg(QDir::toNativeSeparators(path)));
    return 0;
}

int changesApply(const Call &call)
{
    using S = ChangeFile::Item::State;
    const bool dryRun = call.options.contains(QStringLiteral("dry-run"));
    const bool takeMine = call.options.contains(QStringLiteral("take-mine"));
    const bool keepTheirs = call.options.contains(QStringLiteral("keep-theirs"));
    if (takeMine && keepTheirs)
        return call.usageError(QStringLiteral("--take-mine 和 --keep-theirs 只能选一个"));
    const QString &path = call.arguments[0];
    Action action(call);
    if (const auto status = action.open(true))
        return *status;
    const ChangeFile::Read read = ChangeFile::readFile(path, action.codePage());
    if (!read.changes) {
        call.error(QStringLiteral("%1 不能应用：%2").arg(QDir::toNativeSeparators(path), read.message()));
        return 1;
    }
    if (!action.edit().hold()) // planned and written under one lock
        return 1;
    const ChangeFile::Plan plan = ChangeFile::plan(action.edit(), *read.changes, action.careersFolder());
    if (!plan.failure.isEmpty()) {
        call.error(plan.failure);
        return 1;
    }
    QString out;
    for (const ChangeFile::Item &item : plan.items) {
        out += QString::fromLatin1(stateWord(item.state)) + u'\t' + ChangeFile::describe(item);
        if (!item.reason.isEmpty())
            out += QStringLiteral("（%1）").arg(item.reason);
        out += u'\n';
    }
    // Printed before the checks below, so that a script sees which items are refused or in
    // conflict also when the status is 1.
    printText(stdout, out);
    if (plan.refused()) {
        call.error(QStringLiteral("%1 不能应用：有 %2 处在这里无法做到，什么都没有写入")
                       .arg(QDir::toNativeSeparators(path))
                       .arg(plan.count(S::Refused)));
        return 1;
    }
    const int conflicts = plan.count(S::Conflict);
    // Conflicts need a choice even in a dry run, which therefore ends here with the same status as
    // the real run.
    if (conflicts > 0 && !takeMine && !keepTheirs) {
        call.error(QStringLiteral("有 %1 处冲突：文件现在的值既不是记录的旧值也不是新值。"
                                  "用 --take-mine 写入修改文件里的值，或用 --keep-theirs 保留现在的值；什么都没有写入")
                       .arg(conflicts));
        return 1;
    }
    if (dryRun)
        return 0;
    const QList<bool> mine(plan.items.size(), takeMine);
    // With 5 items to write and 2 conflicts, --take-mine counts 7 and --keep-theirs 5.
    const int written = plan.count(S::Write) + (takeMine ? conflicts : 0);
    return action.finish(
        ChangeFile::apply(action.edit(), plan, mine, action.careersFolder(), QFileInfo(path).fileName()),
        QStringLiteral("已应用修改文件 %1：%2 处修改已写入").arg(QFileInfo(path).fileName()).arg(written));
}

int historyList(const Call &call)
{
    Action action(call);
    if (const auto status = action.open(true))
        return *status;
    QByteArray out;
    for (const BackupStore::Run &run : action.backups().runs()) {
        QStringList files;
        for (const BackupStore::Entry &e : run.files)
            files << e.label();
        QString words = run.shownWords();
        // A run whose list is damaged stays in the history, with a remark added to its words.
        if (!run.damaged.isEmpty())
            words += QStringLiteral("（清单已损坏）");
        out += field(run.name) + '\t' + field(run.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) + '\t' +
               field(words) + '\t' + field(files.join(QStringLiteral(", "))) + '\n';
    }
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}

// An undo or a redo: read and checked under the lock, written only when no
// file was changed since (or when forced).
int historyStep(const Call &call)
{
    const bool undo = call.words[0] == QLatin1String("undo");
    const QString to = call.options.value(QStringLiteral("to"));
    // --to is in the option list of history as a whole, so the parser accepts it with redo and it
    // has to be refused here.
    if (!undo && call.options.contains(QStringLiteral("to")))
        return call.usageError(QStringLiteral("--to 只能用于 history undo"));
    if (undo && call.options.contains(QStringLiteral("to")) && to.isEmpty())
        return call.usageError(QStringLiteral("--to 需要一步的编号，例如 --to 12"));
    Action action(call);
    if (const auto status = action.open(true))
        return *status;
    if (!action.edit().hold())
        return 1;
    // An empty to asks for the latest step that is not yet undone; redo takes no target.
    auto plan = undo ? History::planUndo(action.backups(), action.codePage(), to)
                     : History::planRedo(action.backups(), action.codePage());
    if (!plan) {
        call.error(reasonText(plan.error()));
        return 1;
    }
    // Without --force one conflict stops the whole step before a file is written, and the session
    // is ended. A file's label gets a colon when keys follow, and the keys are indented by four
    // blanks.
    if (!plan->conflicts.isEmpty() && !call.options.contains(QStringLiteral("force"))) {
        call.error(QStringLiteral("这些文件在那之后又被修改过，没有做任何修改（用 --force 仍然%1）：")
                       .arg(undo ? QStringLiteral("撤销") : QStringLiteral("重做")));
        for (const History::Conflict &c : plan->conflicts) {
            call.error(c.keys.isEmpty() ? c.label : c.label + QStringLiteral("："));
            for (const QString &key : c.keys)
                call.error(QStringLiteral("    ") + key);
        }
        (void)action.edit().end();
        return 1;
    }
    const bool done = History::carryOut(action.edit(), action.backups(), *plan);
    // The verb is written here, so mid(3) drops the first three characters of the plan's words. A
    // change in how those words begin has to be matched here.
    return action.finish(done, QStringLiteral("已%1“%2”")
                                   .arg(undo ? QStringLiteral("撤销") : QStringLiteral("重做"),
                                        plan->words.mid(3)));
}
} // namespace

// Lends the checks, the lock and the final report of an Action to a command defined elsewhere.
// body does not run when open() fails; otherwise its result is the exit status. The finish it is
// given refers to the local action, so it must not be kept after body returns.
int inGameSession(const Call &call, bool needsGame,
                  const std::function<int(GameEdit &edit, const std::function<int(bool done, const QString &success)> &finish)> &body)
{
    Action action(call);
    if (const auto status = action.open(needsGame))
        return *status;
    return body(action.edit(), [&action](bool done, const QString &success) { return action.finish(done, success); });
}

QList<Command> actionCommands()
{
    const QList<Option> options{Options::help(), Options::gameDir(), Options::careersDir(), Options::codePage()};
    // Offered by the four commands whose changes can reach the careers: crew, backups, changes and
    // history. The others do not list it, so the parser refuses it there.
    const Option evenIfRunning = Options::evenIfRunning();
    const QString file = QStringLiteral("[FILE...]");
    // Each entry holds a name, its verbs, its options and, for some, notes for the help. A verb
    // starts with one list of choices for each word position, then come the argument names, the
    // description and the function. parse() reads the names: brackets make an argument optional
    // and "..." lets it repeat. torpedo is a verb of its own because it takes no BOAT. The
    // functions index words and arguments by position, so a change here has to be followed there.
    return {
        {QStringLiteral("fatigue"),
         {{{{"off", "on", "status"}}, {}, QStringLiteral("关闭船员疲劳（off）、恢复默认的疲劳度（on），或者查看现在是哪一种（status）"), fatigue}},
         options},
        {QStringLiteral("crew"),
         {{{{"invincible", "restore"}},
           {QStringLiteral("CAREER"), QStringLiteral("RECORD")},
           QStringLiteral("存档记录的船员：无敌（invincible），或者恢复原样（restore）。RECORD：存档列表里的行号，从 1 起"),
           crew}},
         options + QList<Option>{{QStringLiteral("mode"), QStringLiteral("0|1"),
                                  QStringLiteral("记录的状态：0 任务完成后待在基地中（默认），1 任务出发前待在基地中")},
                                 evenIfRunning}},
        {QStringLiteral("replace"),
         {{{{"armour", "speed"}, {"raise", "restore"}},
           {QStringLiteral("BOAT")},
           QStringLiteral("用包里的文件替换一种潜艇的装甲（armour）或速度（speed）文件：加强（raise）或恢复（restore）。BOAT：%1")
               .arg(GameFiles::Packs::boatTypes().join(u' ')),
           replace},
          {{{"torpedo"}, {"raise", "restore"}}, {}, QStringLiteral("用包里的文件加强（raise）或恢复（restore）鱼雷威力"), replace}},
         options},
        {QStringLiteral("restore-default"),
         {{{}, {}, QStringLiteral("用 bakset.dat 里的默认 basic.cfg 恢复"), restoreDefault}},
         options},
        {QStringLiteral("backups"),
         {{{{"list"}}, {QStringLiteral("[RUN]")},
           QStringLiteral("修改之前自动保留文件的各次备份（最新的在前），或者 RUN 保留的文件"),
           backupsList},
          {{{"restore"}}, {QStringLiteral("RUN"), file},
           QStringLiteral("把 RUN 保留的文件放回去（或者只放回按列表写法给出的几个），作为一次修改"),
           backupsRestore},
          {{{"diff"}}, {QStringLiteral("RUN"), file},
           QStringLiteral("RUN 之后改了什么：与现在的文件比较（或者只比较按列表写法给出的几个）"),
           backupsDiff}},
         options + QList<Option>{evenIfRunning},
         {{QStringLiteral("backups list RUN"),
           QStringLiteral("每个文件一行：标签，大小或 \"absent\"；在这里无法放回时（没有存档文件夹、路径指向别处）"
                          "还有第三栏 \"unreachable\"。")},
          {QStringLiteral("backups diff RUN"),
           QStringLiteral("每处修改一行，以制表符分隔：区域、文件、节、键、旧值、新值。整个文件（替换、新建、删除）"
                          "没有节和键，旧值和新值是大小或 \"absent\"；新加的键没有旧值，删掉的键没有新值。字段里的"
                          "制表符、反斜杠和换行写作 \\t、\\\\ 和 \\n（回车写作 \\r）。")}}},
        {QStringLiteral("changes"),
         {{{{"export"}}, {QStringLiteral("[ID...]"), QStringLiteral("FILE")},
           QStringLiteral("把历史里的这几步（或者 --since ID 起的每一步）的修改存成一个修改文件 FILE，"
                          "可以应用到别的游戏目录"),
           changesExport},
          {{{"apply"}}, {QStringLiteral("FILE")},
           QStringLiteral("把修改文件里的修改应用到这个游戏目录，作为一次修改：文件现在是记录的旧值的键写入新值，"
                          "已经是新值的不动，其余的是冲突"),
           changesApply}},
         options + QList<Option>{
                       evenIfRunning,
                       {QStringLiteral("since"), QStringLiteral("ID"), QStringLiteral("导出：这一步和它之后的每一步。")},
                       {QStringLiteral("dry-run"), {}, QStringLiteral("应用：只列出会做什么，什么都不写。")},
                       {QStringLiteral("take-mine"), {}, QStringLiteral("应用：冲突的键写入修改文件里的值。")},
                       {QStringLiteral("keep-theirs"), {}, QStringLiteral("应用：冲突的键保留文件现在的值。")}},
         {{QStringLiteral("changes apply FILE"),
           QStringLiteral("每处修改一行：write（会写入）、same（已经是新值）、conflict（冲突）、skip（跳过）或 "
                          "refused（在这里无法做到），制表符，然后是这处修改。有冲突而没有给出 --take-mine 或 "
                          "--keep-theirs、或者有 refused 时，退出码为 1，什么都不写。")}}},
        {QStringLiteral("history"),
         {{{{"list"}}, {}, QStringLiteral("修改的历史，每一步一行，最新的在前"), historyList},
          {{{"diff"}}, {QStringLiteral("ID"), file},
           QStringLiteral("第 ID 步之后改了什么：与现在的文件比较（或者只比较给出的几个），格式同 backups diff"),
           backupsDiff},
          {{{"undo"}}, {},
           QStringLiteral("撤销最近一步还没有撤销的修改；--to ID：撤销从最近一步到第 ID 步的全部修改，作为一步"),
           historyStep},
          {{{"redo"}}, {}, QStringLiteral("重做最近一次撤销"), historyStep}},
         options + QList<Option>{evenIfRunning,
                                 {QStringLiteral("to"), QStringLiteral("ID"), QStringLiteral("撤销到第 ID 步之前（history undo）")},
                                 {QStringLiteral("force"), QString(),
                                  QStringLiteral("文件在那之后又被修改过时仍然撤销或重做，覆盖那些修改")}},
         {{QStringLiteral("history list"),
           QStringLiteral("每一步一行，以制表符分隔：编号、时间（yyyy-MM-dd HH:mm:ss）、做了什么、文件（以“, ”分隔）。"
                          "编号写作 12 或 #12；旧版本的备份以它的名字为编号。")},
          {QStringLiteral("history undo|redo"),
           QStringLiteral("要放回的文件在那之后又被修改过时，什么也不写，退出状态为 1，并在错误输出上列出文件和不同的键。")}}},
    };
}
