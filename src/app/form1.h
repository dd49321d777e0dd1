#pragma once

#include "ui/page.h"
#include "ui/workspace.h"
#include "actions/gamesession.h"
#include "host/settings.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class Form1;
}
class QTimer;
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
    // The game the window works on, opened once.
    GameSession &session() { return m_session; }
    qint32 timerTicks() const { return TimerTicks; }

    // The page of that class, as the window made it.
    template <class P>
    P *page() const
    {
        return findPage<P>(m_pages);
    }

    // The files the pages show now, as found on disk.
    QStringList shownPaths() const;

    // Runs `work` from the event loop once the window has been painted (at
    // the next pass when it has been): what the window does not need in
    // order to appear waits until it has.
    void whenOnScreen(std::function<void()> work);

protected:
    bool event(QEvent *event) override;

private:
    qint32 TimerTicks = 0;

    std::unique_ptr<Ui::Form1> m_ui;
    Settings m_settings;
    GameSession m_session;
    // The session's, found once, for the backups, the lock and the pages alike.
    const QString &CareersFolder;
    Workspace m_workspace;
    QTimer *m_timer;
    QList<Page *> m_pages; // the tabs, in order
    FileFollower *m_follower;
    bool m_painted = false;
    QList<std::function<void()>> m_whenOnScreen;
};
