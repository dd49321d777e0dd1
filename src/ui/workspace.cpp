#include "workspace.h"

#include <QDir>

Workspace::Workspace(ProfileSession session, MessageBoxes &boxes, QWidget *window)
    : m_session(std::move(session)), m_boxes(boxes), m_window(window)
{
}

QString Workspace::GetINI(const QString &section, const QString &key, const QString &file)
{
    Scope scope(*this); // outside an action a read stands alone
    return m_session.get(section, key, file);
}

bool Workspace::WriteINI(const QString &section, const QString &key, const QString &value, const QString &file)
{
    Scope scope(*this);
    if (m_failed)
        return false;
    if (auto error = m_session.set(section, key, value, file)) {
        fail(*error);
        return false;
    }
    if (onWrite)
        onWrite(section, key, value);
    return true;
}

void Workspace::fail(const FileError &error)
{
    // Whatever this action changed and did not save yet is dropped whole.
    m_session.reset();
    m_failed = true;
    const QString prompt =
        QStringLiteral("无法修改文件 %1：\r%2").arg(QDir::toNativeSeparators(error.file), error.reason);
    m_boxes.show(m_window, prompt, QStringLiteral("错误"), MessageBoxes::Buttons::Ok);
}

bool Workspace::saveChanges()
{
    if (m_failed)
        return false;
    if (auto error = m_session.commit()) {
        fail(*error);
        return false;
    }
    return true;
}

MessageBoxes::Answer Workspace::MsgBox(const QString &prompt, const QString &title, MessageBoxes::Buttons buttons)
{
    if (!saveChanges())
        return MessageBoxes::Answer::Cancel;
    return m_boxes.show(m_window, prompt, title, buttons);
}

Workspace::Scope::Scope(Workspace &ws) : m_ws(ws) { ++m_ws.m_depth; }

Workspace::Scope::~Scope()
{
    if (--m_ws.m_depth > 0)
        return;
    m_ws.saveChanges();
    m_ws.m_session.reset();
    m_ws.m_failed = false;
}
