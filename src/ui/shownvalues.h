#pragma once

#include <QList>
#include <QString>

class Workspace;

// What a form showed of the files, so that a save can tell whether another
// program (the game, a script, a second window) changed them since. A form
// that writes values the player did not type (the other stocks of a gun, the
// years of pieces it listed, the slots of the period it showed) would
// otherwise put its old values back over that change without a word.
class ShownValues {
public:
    struct Changed {
        QString what;  // the value's name as the player knows it: "HE", "第2备用鱼雷管"
        QString shown; // as the form showed it
        QString now;   // as the file holds it now
    };

    void clear() { m_values.clear(); }
    void remember(const QString &what, const QString &value);
    bool has(const QString &what) const;
    // `now` is what the file holds for `what`; added to `changed` when it is
    // not what was shown (a value never shown is not compared).
    void compare(const QString &what, const QString &now, QList<Changed> *changed) const;

    // True to go on: nothing changed, or the player said to write anyway.
    // Else the form is to show the file again and write nothing.
    static bool confirmOverwrite(Workspace &ws, const QList<Changed> &changed);

private:
    QList<std::pair<QString, QString>> m_values;
};
