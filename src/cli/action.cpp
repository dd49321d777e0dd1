/*
 * Turns one command into one locked edit session and its outcome into an exit status. An Action is
 * opened first, because edit(), backups() and the other accessors read the session that open()
 * creates; a status returned by open() means the body must not run. The body makes its change and
 * hands the result to finish(), which ends the edit and reports. The status is 0 for a confirmed
 * change, 1 for a failure, and 3 when some failure was reported as unconfirmed, so the files may
 * have changed anyway.
 */
#include "action.h"
#include "actions/told.h"

#include "host/gamefolder.h"
#include "host/gameplace.h"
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
    // Only a notice: it is told and the action goes on.
    if (const QStringList notice = VirtualStoreFolders::notice(s.virtualStore, s.gameDir); !notice.isEmpty())
        m_call.error(notice.join(u' '));
    // Told when another writer makes this one wait, in the recovery or in the change.
    const auto waiting = [call = &m_call](const QString &folder, const std::optional<GameLock::Holder> &holder) {
        // Captures the address of the caller's Call, not a local of open(), so the handler stays
        // valid after open() has returned.
        call->error(QStringLiteral("另一个修改器正在修改 %1，等它完成……%2")
                        .arg(QDir::toNativeSeparators(folder),
                             holder ? QStringLiteral("（%1）").arg(holderText(*holder)) : QString()));
    };
    // The program's name is written beside the lock.
    m_session.emplace(gamePlace(s), *s.profileCodePage(), m_call.commandLine.join(u' '), waiting);
    for (const QString &problem : m_session->problems())
        m_call.error(problem);
    if (m_session->busy()) {
        m_call.error(failureMessage(*m_session->busy(), QStringLiteral(" ")));
        return 1;
    }
    if (m_session->unfinished())
        return 1;
    // The flag only ever goes from false to true: a later, confirmed failure does not hide an
    // earlier unconfirmed one. The handler keeps this, one reason why an Action must not be
    // copied.
    edit().onFailure = [this](const Error &failure) {
        m_changedAnyway = m_changedAnyway || failure.unconfirmed();
        m_call.error(failureMessage(failure, QStringLiteral(" ")));
    };
    // A running game writes its careers over this change when it saves:
    // refused unless the caller says it knows.
    if (!m_call.options.contains(QStringLiteral("even-if-running"))) {
        // The game is looked for when the guard is asked, not when the action opens, so a game
        // started in between is found too.
        edit().guardChanges(careersFolder(), [call = &m_call, gameDir = s.gameDir] {
            const auto game = RunningGame::find(gameDir);
            if (!game)
                return true;
            call->error(QStringLiteral("%1（%2，进程 %3）要修改，请加上 --even-if-running。")
                            .arg(gameRunningQuestion(), QDir::toNativeSeparators(game->program))
                            .arg(game->pid));
            return false;
        });
    }
    return std::nullopt;
}

int Action::finish(const Result<void> &done, const QString &success)
{
    // A verb whose action did not name itself: the script's words.
    edit().describe(QStringLiteral("脚本：") + (QStringList{m_call.command} + m_call.words).join(u' '));
    // The edit is ended only after a change that succeeded; a failed one goes straight to the
    // status below.
    if (done.ok() && edit().end().ok()) {
        m_call.done(success);
        // Entry 0 means that nothing was recorded, and then no step number is told.
        if (const qint64 entry = backups().lastEntry())
            m_call.done(QStringLiteral("已记录为第 %1 步").arg(entry));
        // The game reads its base configuration when it starts.
        if (m_changesGame && RunningGame::find(m_call.settings.gameDir))
            m_call.error(gameRunningLaterNote());
        return 0;
    }
    return m_changedAnyway ? 3 : 1;
}

int inGameSession(const Call &call, bool needsGame,
                  const std::function<int(GameEdit &edit, const std::function<int(const Result<void> &done, const QString &success)> &finish)> &body)
{
    Action action(call);
    if (const auto status = action.open(needsGame))
        return *status;
    return body(action.edit(),
                [&action](const Result<void> &done, const QString &success) { return action.finish(done, success); });
}

int withAction(const Call &call, bool needsGame, const std::function<int(Action &action)> &body)
{
    Action action(call);
    if (const auto status = action.open(needsGame))
        return *status;
    return body(action);
}

int changeGame(const Call &call, const std::function<Result<void>(GameEdit &edit)> &change, const QString &success)
{
    return withAction(call, true, [&](Action &action) {
        // Only sets a flag, which finish() reads after the change to decide on the note about a
        // running game.
        action.changesGame();
        return action.finish(change(action.edit()), success);
    });
}
