#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// Modal message boxes: a prompt, a title, OK or OK and Cancel, no icon. Behind
// an interface so that tests can answer them without a person.
class MessageBoxes {
public:
    enum class Buttons { Ok, OkCancel };
    enum class Answer { Ok, Cancel };

    virtual ~MessageBoxes() = default;
    // A prompt of several lines has them joined with a carriage return.
    virtual Answer show(QWidget *parent, const QString &prompt, const QString &title, Buttons buttons) = 0;
    // A box whose buttons say what they do; the index of the one pressed, the
    // last one (the choice that changes nothing) when the box is closed.
    virtual int choose(QWidget *parent, const QString &prompt, const QString &title, const QStringList &buttons) = 0;
};

class WidgetMessageBoxes : public MessageBoxes {
public:
    Answer show(QWidget *parent, const QString &prompt, const QString &title, Buttons buttons) override;
    int choose(QWidget *parent, const QString &prompt, const QString &title, const QStringList &buttons) override;
};

// Records every box and answers it at once: OK, or what setNextAnswer() said.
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
    Answer show(QWidget *parent, const QString &prompt, const QString &title, Buttons buttons) override;
    int choose(QWidget *parent, const QString &prompt, const QString &title, const QStringList &buttons) override;
    // The prompts shown since the last call, and forgets them.
    QStringList takePrompts();

private:
    Answer m_next = Answer::Ok;
    int m_nextChoice = -1;
};
