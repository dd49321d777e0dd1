#include "workspace.h"

Workspace::Workspace(GameEdit &edit, MessageBoxes &boxes, QWidget *window)
    : m_edit(edit), m_boxes(boxes), m_window(window)
{
    m_edit.onFailure = [this](const Error &failure) {
        m_boxes.show(m_window, failureMessage(failure), QStringLiteral("错误"), MessageBoxes::Buttons::Ok);
    };
    // A page shows what its own handlers wrote; a file replaced whole
    // changes behind every page.
    m_edit.onReplaced = [this](const QStringList &paths, bool fromPack) {
        m_changed = true;
        if (fromPack)
            emit filesChanged({FilesChange::When::FromPack, paths});
    };
}

MessageBoxes::Answer Workspace::MsgBox(const QString &prompt, const QString &title, MessageBoxes::Buttons buttons)
{
    if (m_edit.save().failed())
        return MessageBoxes::Answer::Cancel;
    return m_boxes.show(m_window, prompt, title, buttons);
}

void Workspace::showFilesAnew()
{
    Scope reload(*this);
    emit filesChanged({FilesChange::When::Settled});
}

int Workspace::choose(const QString &prompt, const QString &title, const QStringList &buttons)
{
    if (m_edit.save().failed())
        return int(buttons.size()) - 1;
    return m_boxes.choose(m_window, prompt, title, buttons);
}

Workspace::Scope::Scope(Workspace &ws) : m_ws(ws) { ++m_ws.m_depth; }

Workspace::Scope::~Scope()
{
    if (--m_ws.m_depth > 0)
        return;
    const QString words = m_ws.m_edit.words();
    // A failure was told when it happened.
    (void)m_ws.m_edit.end();
    if (!words.isEmpty() && m_ws.onDescribed)
        m_ws.onDescribed(words);
    // The pages show the files anew, as one read-only action of its own;
    // that one ends the action for those who wait for its end.
    if (std::exchange(m_ws.m_changed, false))
        m_ws.showFilesAnew();
    else if (m_ws.onActionEnded)
        m_ws.onActionEnded();
}
