#pragma once

#include "actions/gameedit.h"
#include "ui/messageboxes.h"

#include <QObject>

class QWidget;

// Files changed on disk behind what the pages show.
struct FilesChange {
    enum class When {
        // Inside the action that put a pack's content in place of the files:
        // a page whose state follows what a file holds may carry the action
        // on, as part of it.
        FromPack,
        // Once an action that replaced files whole is over, or another
        // program wrote a file shown: every page shows what the files hold
        // now, as one action of its own that writes nothing.
        Settled,
    };
    When when;
    QStringList paths = {}; // as found on disk; empty when not known
};

// The shared ground of the main window's handlers: one edit per player
// action. The handler Qt dispatches opens it; the handlers it sets off share
// it. Reads see earlier writes; changed files are saved once, when the
// outermost handler returns or before a message box shows, so a box never
// tells of a change that is not on disk. When a save or a write fails the
// player is told which file and why, and the rest of the action neither writes
// nor shows anything more. The pages hear of every change of files through
// one signal, filesChanged, and never call each other.
class Workspace : public QObject {
    Q_OBJECT
    GameEdit &m_edit; // first: the members below refer to it

public:
    // `edit`: the game session's, for every action of the window.
    Workspace(GameEdit &edit, MessageBoxes &boxes, QWidget *window);

    // What the actions work on, within the current action.
    GameEdit &edit() { return m_edit; }

    // Saves what the action changed first; Cancel without a box when that fails.
    MessageBoxes::Answer MsgBox(const QString &prompt, const QString &title,
                                MessageBoxes::Buttons buttons = MessageBoxes::Buttons::Ok);
    // A box whose buttons say what they do (MessageBoxes::choose), after the
    // same save; the last button, the one that changes nothing, when that fails.
    int choose(const QString &prompt, const QString &title, const QStringList &buttons);
    bool failed() const { return m_edit.failed(); }

    // Told of the words of every action that has some, as it ends.
    std::function<void(const QString &words)> onDescribed;
    // Told whenever the outermost action is over, the files on disk as the
    // window left them.
    std::function<void()> onActionEnded;

    // An action is under way: a handler runs, or waits in its message box.
    bool busy() const { return m_depth > 0; }
    // Files changed on disk behind the pages (another program wrote them):
    // they show them anew, as one action of their own that writes nothing.
    void showFilesAnew();

    class Scope {
    public:
        explicit Scope(Workspace &ws);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        Workspace &m_ws;
    };

    // Connects a toolkit signal to a handler that runs as (part of) an action.
    template <typename Sender, typename Signal, typename Page>
    void on(Sender *sender, Signal signal, Page *page, void (Page::*handler)())
    {
        QObject::connect(sender, signal, page, [this, page, handler] {
            Scope scope(*this);
            (page->*handler)();
        });
    }

signals:
    void filesChanged(const FilesChange &change);

private:
    MessageBoxes &m_boxes;
    QWidget *m_window;
    int m_depth = 0;
    bool m_changed = false;
};
