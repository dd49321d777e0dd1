#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Modal message boxes: a prompt, a title, OK or OK and Cancel, no icon. Behind
// an interface so that tests can answer them without a person (a class of
// their own that records and answers every box).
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
