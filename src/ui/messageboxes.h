#pragma once

#include <QList>
#include <QString>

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
};

class WidgetMessageBoxes : public MessageBoxes {
public:
    Answer show(QWidget *parent, const QString &prompt, const QString &title, Buttons buttons) override;
};

// Records every box and answers it at once: OK, or what setNextAnswer() said.
class RecordingMessageBoxes : public MessageBoxes {
public:
    struct Shown {
        QString prompt;
        QString title;
        Buttons buttons;
    };
    QList<Shown> shown;

    void setNextAnswer(Answer answer) { m_next = answer; }
    Answer show(QWidget *parent, const QString &prompt, const QString &title, Buttons buttons) override;
    // The prompts shown since the last call, and forgets them.
    QStringList takePrompts();

private:
    Answer m_next = Answer::Ok;
};
