#pragma once

#include "actions/gameedit.h"
#include "actions/gamesession.h"
#include "cli/command.h"
#include "history/backupstore.h"
#include "profile/codepage.h"

#include <QString>

#include <functional>
#include <optional>

// What every action shares: the game folder checked, the careers folder
// found, what a crash left behind finished, the edit session under the
// game's lock, its backups; at the end, the disk's word on the change.
class Action {
public:
    explicit Action(const Call &call) : m_call(call) {}
    Action(const Action &) = delete;
    Action &operator=(const Action &) = delete;

    // Nothing when the action can start; else its exit status.
    std::optional<int> open(bool needsGame);

    GameEdit &edit() { return m_session->edit(); }
    BackupStore &backups() { return m_session->backups(); }
    const CodePage &codePage() const { return m_session->codePage(); }
    // Empty when there is none.
    const QString &careersFolder() const { return m_session->careersFolder(); }

    // The action changes the game's own files (not the careers): a running
    // game sees the change only when it starts again.
    void changesGame() { m_changesGame = true; }

    // The change made and confirmed by the disk: the window's message for
    // it, and 0. Nothing is said to have succeeded that did not; a failure
    // was told when it happened (or, declined, to no one).
    int finish(const Result<void> &done, const QString &success);

private:
    const Call &m_call;
    std::optional<GameSession> m_session;
    bool m_changedAnyway = false;
    bool m_changesGame = false;
};

// Runs `body` in the GameSession every command's change of a game runs in,
// the game folder checked (when `needsGame`). `finish` ends the change: the
// window's message when it was done and the disk confirmed it, and the exit
// status. For `ini` on a file of a game or its careers.
int inGameSession(const Call &call, bool needsGame,
                  const std::function<int(GameEdit &edit, const std::function<int(const Result<void> &done, const QString &success)> &finish)> &body);

// Runs `body` on the action opened for `call` (the game folder checked when
// `needsGame`); the exit status of an action that cannot start.
int withAction(const Call &call, bool needsGame, const std::function<int(Action &action)> &body);

// A change of the game's own files (not the careers), made whole and told
// with `success`: a running game sees it only when it starts again.
int changeGame(const Call &call, const std::function<Result<void>(GameEdit &edit)> &change, const QString &success);
