#pragma once

#include "actions/career.h"

#include <QObject>
#include <QString>

#include <optional>

namespace Ui {
class Form1;
}
class Workspace;

// One career of the player: the save state (Combo21), the career (Combo15),
// a patrol record (List2); then the record's renown, promotions and medals
// (Command4) or its crew's hit points (Command9, put back by Command10).
class CareerPage : public QObject {
    Q_OBJECT
public:
    CareerPage(Ui::Form1 *ui, Workspace &ws, QObject *parent);

    // Where the career folders are; set by the window at load.
    void setCareersFolder(const QString &folder) { m_careersFolder = folder; }

    void Combo21_Click();
    void Combo15_Click();
    void List2_Click();
    void Command4_Click();
    void Command9_Click();
    void Command10_Click();
    // Shows what the files now hold for the record on screen.
    void reload();

private:
    // 0: in base after a completed patrol; 1: before the next one; -1: neither.
    std::optional<Careers::Mode> mode() const;
    QString careerFolder() const;
    void enableRecordButtons(bool enabled);

    Ui::Form1 *ui;
    Workspace &m_ws;
    QString m_careersFolder;
    QByteArray m_recordStamp; // the record's files as they were when it was shown
};
