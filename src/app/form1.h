#pragma once

#include "ui/page.h"
#include "ui/workspace.h"
#include "host/settings.h"
#include "storage/folders.h"

#include <QList>
#include <QWidget>

#include <memory>

namespace Ui {
class Form1;
}
class QTimer;
class BackupStore;
class FileFollower;

// The main window: a tab for each page of editors over the game's files.
class Form1 : public QWidget {
    Q_OBJECT
public:
    Form1(const Settings &settings, const CodePage &codePage, MessageBoxes &boxes, QWidget *parent = nullptr);
    ~Form1() override;

    void Form_Load();
    // One tick of Timer1: counts the seconds since load, up to 101.
    void Timer1_Timer();

    Ui::Form1 *ui() const { return m_ui.get(); }
    Workspace &workspace() { return m_workspace; }
    QTimer *Timer1() const { return m_timer; }

    QString careersFolder() const { return CareersFolder; }
    qint32 timerTicks() const { return TimerTicks; }

    // The page of that class, as the window made it.
    template <class P>
    P *page() const
    {
        return findPage<P>(m_pages);
    }

    // After an action changed files: every page shows what they now hold,
    // for the choices on screen, and nothing is written.
    void reloadPages();
    // The files the pages show now, as found on disk.
    QStringList shownPaths() const;

private:
    qint32 TimerTicks = 0;

    std::unique_ptr<Ui::Form1> m_ui;
    Settings m_settings;
    // Found once, for the backups, the lock and the pages alike.
    const QString CareersFolder;
    StorageFolders m_folders; // journals, locks and backups: made once for the window
    std::unique_ptr<BackupStore> m_backups;
    Workspace m_workspace;
    QTimer *m_timer;
    QList<Page *> m_pages; // the tabs, in order
    CodePage m_codePage;
    FileFollower *m_follower;
};
