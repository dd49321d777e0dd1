#pragma once

#include "actions/career.h"
#include "ui/page.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class CareerPage;
}

// The "存档修改" tab, one career of the player: the save state (Combo21),
// the career (Combo15), a patrol record (List2); then the record's renown,
// promotions and medals (Command4) or its crew's hit points (Command9, put
// back by Command10, Frame12).
class CareerPage : public Page {
    Q_OBJECT
public:
    explicit CareerPage(const PageContext &context, QWidget *parent = nullptr);
    ~CareerPage() override;

    Ui::CareerPage *ui() const { return m_ui.get(); }
    // Where the career folders are, as the window found them.
    QString careersFolder() const { return m_careersFolder; }

    // Lists the careers of the careers folder, and says where it looked.
    void load() override;

    void Combo21_Click();
    void Combo15_Click();
    void List2_Click();
    void Command4_Click();
    void Command9_Click();
    void Command10_Click();
    // The player points at the careers folder; one that holds careers and is
    // not the one in use is remembered for this game folder.
    void chooseCareersFolder_Click();
    // Shows what the files now hold for the record on screen.
    void reload() override;
    // The files of the record on screen.
    QStringList shownFiles() const override;

    // Asks for a folder, starting at `start`; the folder dialog unless set.
    std::function<QString(const QString &start)> chooseFolder;

signals:
    // A careers folder was chosen and remembered. The backups and the lock
    // were set up for the one in use: the window starts again on the new one.
    void careersFolderChosen(const QString &folder);

private:
    // 0: in base after a completed patrol; 1: before the next one; -1: neither.
    std::optional<Careers::Mode> mode() const;
    QString careerFolder() const;
    void enableRecordButtons(bool enabled);
    // What a button did to the record on screen, in the player's words.
    QString recordWords(const QString &what) const;

    std::unique_ptr<Ui::CareerPage> m_ui;
    Workspace &m_ws;
    const Settings &m_settings;
    QString m_careersFolder;
    QByteArray m_recordStamp; // the record's files as they were when it was shown
};
