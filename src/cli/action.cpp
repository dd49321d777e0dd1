#include "action.h"
#include "actions/told.h"

#include "host/documents.h"
#include "host/gamefolder.h"
#include "host/recovery.h"
#include "host/runninggame.h"
#include "host/virtualstorefolders.h"

#include <QDir>

std::optional<int> Action::open(bool needsGame)
{
    const Settings &s = m_call.settings;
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
                             holder ? QStringLiteral("（%1）").arg(holder->describe()) : QString()));
    };
    std::optional<GameLock::Refusal> busy;
    bool unfinished = false;
    for (const QString &problem : recoverInterruptedChanges(folders, s.gameDir, m_careersFolder, s.virtualStore,
                                                            &busy, waiting, &unfinished))
        m_call.error(problem);
    if (busy) {
        m_call.error(failureMessage(lockRefused(*busy), QStringLiteral(" ")));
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

int Action::finish(bool done, const QString &success)
{
    // A verb whose action did not name itself: the script's words.
    m_edit->describe(QStringLiteral("脚本：") + (QStringList{m_call.command} + m_call.words).join(u' '));
    if (done && m_edit->end()) {
        m_call.done(success);
        if (const qint64 entry = m_backups->lastEntry())
            m_call.done(QStringLiteral("已记录为第 %1 步").arg(entry));
        // The game reads its base configuration when it starts.
        if (m_changesGame && RunningGame::find(m_call.settings.gameDir))
            m_call.error(RunningGame::laterNote());
        return 0;
    }
    return m_changedAnyway ? 3 : 1;
}

int inGameSession(const Call &call, bool needsGame,
                  const std::function<int(GameEdit &edit, const std::function<int(bool done, const QString &success)> &finish)> &body)
{
    Action action(call);
    if (const auto status = action.open(needsGame))
        return *status;
    return body(action.edit(), [&action](bool done, const QString &success) { return action.finish(done, success); });
}

int withAction(const Call &call, bool needsGame, const std::function<int(Action &action)> &body)
{
    Action action(call);
    if (const auto status = action.open(needsGame))
        return *status;
    return body(action);
}

int changeGame(const Call &call, const std::function<bool(GameEdit &edit)> &change, const QString &success)
{
    return withAction(call, true, [&](Action &action) {
        action.changesGame();
        return action.finish(change(action.edit()), success);
    });
}
