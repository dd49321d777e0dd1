#pragma once

// Message boxes that no person answers: each is recorded and answered at
// once, OK or what setNextAnswer() said.
#include "ui/messageboxes.h"

#include <QList>
#include <QString>
#include <QStringList>

class RecordingMessageBoxes : public MessageBoxes {
public:
    struct Shown {
        QString prompt;
        QString title;
        Buttons buttons;
        QStringList choices; // the buttons of choose()
    };
    QList<Shown> shown;

    void setNextAnswer(Answer answer) { m_next = answer; }
    // The button choose() presses next; otherwise the last one.
    void setNextChoice(int index) { m_nextChoice = index; }

    Answer show(QWidget *, const QString &prompt, const QString &title, Buttons buttons) override
    {
        shown.append({prompt, title, buttons, {}});
        const Answer answer = m_next;
        m_next = Answer::Ok;
        return answer;
    }

    int choose(QWidget *, const QString &prompt, const QString &title, const QStringList &buttons) override
    {
        shown.append({prompt, title, Buttons::Ok, buttons});
        const int choice = m_nextChoice < 0 ? int(buttons.size()) - 1 : m_nextChoice;
        m_nextChoice = -1;
        return choice;
    }

    // The prompts shown since the last call, and forgets them.
    QStringList takePrompts()
    {
        QStringList out;
        for (const Shown &s : shown)
            out << s.prompt;
        shown.clear();
        return out;
    }

private:
    Answer m_next = Answer::Ok;
    int m_nextChoice = -1;
};
