/*
 * Builds a new modal Qt box for each question and turns the button pressed into an answer or an
 * index. Both ways of asking share one set-up for title and text, then add their own buttons.
 * Closing a box gives Cancel or the last of the caller's buttons; with OK alone it gives Ok.
 */
#include "messageboxes.h"

#include "ui/qttexts.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace {
void setUp(QMessageBox &box, const QString &prompt, const QString &title)
{
    // A box can come before the window is up (start-up's own), and its
    // text's context menu is Qt's.
    installQtTexts();
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(title);
    QString text = prompt;
    // Pairs go first: "a\r\nb" becomes one line break, where replacing single returns first would
    // make two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(text);
    // Keeps a prompt with angle brackets from being read as rich text.
    box.setTextFormat(Qt::PlainText);
}
} // namespace

MessageBoxes::Answer WidgetMessageBoxes::show(QWidget *parent, const QString &prompt, const QString &title,
                                              Buttons buttons)
{
    QMessageBox box(parent);
    setUp(box, prompt, title);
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

int WidgetMessageBoxes::choose(QWidget *parent, const QString &prompt, const QString &title,
                               const QStringList &buttons)
{
    QMessageBox box(parent);
    setUp(box, prompt, title);
    QList<QAbstractButton *> added;
    // Of three texts, the third meets 2 + 1 == 3 and gets the reject role.
    for (const QString &text : buttons)
        added << box.addButton(text, added.size() + 1 == buttons.size() ? QMessageBox::RejectRole
                                                                        : QMessageBox::AcceptRole);
    if (!added.isEmpty()) {
        box.setDefaultButton(qobject_cast<QPushButton *>(added.first()));
        box.setEscapeButton(added.last());
    }
    box.exec();
    // What exec() returns for added buttons is no index, so the pressed one is looked up; none
    // found gives the last index, -1 for an empty list.
    const qsizetype pressed = added.indexOf(box.clickedButton());
    return int(pressed < 0 ? buttons.size() - 1 : pressed);
}
