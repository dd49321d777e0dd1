#include "messageboxes.h"

#include <QAbstractButton>
#include <QMessageBox>

MessageBoxes::Answer WidgetMessageBoxes::show(QWidget *parent, const QString &prompt, const QString &title,
                                              Buttons buttons)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(title);
    QString text = prompt;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    if (buttons == Buttons::OkCancel) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    if (buttons == Buttons::OkCancel)
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    return box.exec() == QMessageBox::Ok ? Answer::Ok : Answer::Cancel;
}

MessageBoxes::Answer RecordingMessageBoxes::show(QWidget *, const QString &prompt, const QString &title,
                                                 Buttons buttons)
{
    shown.append({prompt, title, buttons});
    const Answer answer = m_next;
    m_next = Answer::Ok;
    return answer;
}

QStringList RecordingMessageBoxes::takePrompts()
{
    QStringList out;
    for (const Shown &s : shown)
        out << s.prompt;
    shown.clear();
    return out;
}
