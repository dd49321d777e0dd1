#include "workspace.h"

Workspace::Workspace(ProfileSession session, MessageBoxes &boxes, QWidget *window)
    : m_edit(std::move(session)), m_boxes(boxes), m_window(window)
{
    m_edit.onFailure = [this](const Error &failure) {
        m_boxes.show(m_window, failureMessage(failure), QStringLiteral("错误"), MessageBoxes::Buttons::Ok);
    };
    // A page shows what its own handlers wrote; a file replaced whole
    // changes behind every page.
    m_edit.onReplaced = [this](const QStringList &) { m_changed = true; };
}

MessageBoxes::Answer Workspace::MsgBox(const QString &prompt, const QString &title, MessageBoxes::Buttons buttons)
{
    if (!m_edit.save())
        return MessageBoxes::Answer::Cancel;
    return m_boxes.show(m_window, prompt, title, buttons);
}

Workspace::Scope::Scope(Workspace &ws) : m_ws(ws) { ++m_ws.m_depth; }

Workspace::Scope::~Scope()
{
    if (--m_ws.m_depth > 0)
        return;
    m_ws.m_edit.end();
    // The pages show the files anew, as one read-only action of its own.
    if (std::exchange(m_ws.m_changed, false) && m_ws.onFilesChanged) {
        Scope reload(m_ws);
        m_ws.onFilesChanged();
    }
}
