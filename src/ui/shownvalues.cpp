/*
 * Keeps name and value pairs of what was shown, compares them with what the file holds now, and
 * asks the player before differing values are overwritten.
 */
#include "shownvalues.h"

#include "ui/workspace.h"

void ShownValues::remember(const QString &what, const QString &value)
{
    // Replacing in place keeps each name once, which lets compare stop at its first match.
    for (auto &[name, shown] : m_values) {
        if (name == what) {
            shown = value;
            return;
        }
    }
    m_values.append({what, value});
}

// Tells a value shown as empty from one never shown.
bool ShownValues::has(const QString &what) const
{
    for (const auto &[name, shown] : m_values)
        if (name == what)
            return true;
    return false;
}

void ShownValues::compare(const QString &what, const QString &now, QList<Changed> *changed) const
{
    for (const auto &[name, shown] : m_values) {
        if (name == what) {
            if (shown != now)
                changed->append({what, shown, now});
            return;
        }
    }
}

bool ShownValues::confirmOverwrite(Workspace &ws, const QList<Changed> &changed)
{
    if (changed.isEmpty())
        return true;
    const auto text = [](const QString &value) { return value.isEmpty() ? QStringLiteral("（没有）") : value; };
    QStringList lines{QStringLiteral("这些值在显示之后被其他程序修改过：")};
    for (const Changed &c : changed)
        lines << QStringLiteral("%1：显示的是 %2，现在是 %3").arg(c.what, text(c.shown), text(c.now));
    // The three-value arg() fills all places in one pass, so a "%1" inside a value is left alone.
    lines << QStringLiteral("确定：用这里的数据保存（覆盖其他程序的修改）")
          << QStringLiteral("取消：不保存，重新读取");
    // The carriage returns become line breaks in the message box.
    return ws.MsgBox(lines.join(u'\r'), QStringLiteral("注意"), MessageBoxes::Buttons::OkCancel) ==
           MessageBoxes::Answer::Ok;
}
