#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

class Workspace;
struct Settings;
class Page;

// What the window gives every page it makes.
struct PageContext {
    Workspace &ws;
    const Settings &settings;
    // Where the career folders are, found once by the window.
    const QString &careersFolder;
    // Seconds since the window loaded (Timer1); some messages wait for 3.
    std::function<qint32()> timerTicks;
};

// One tab of the main window: a widget with its own form, whose handlers
// call the actions. The window makes the pages in one list (Form1), in tab
// order, and takes each tab's title from the page's windowTitle.
class Page : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Once, when the window loads: what the page lists from the player's
    // folders. May write, explicitly, as the page's handlers do.
    virtual void load() {}
    // After files changed on disk (Workspace::filesChanged, settled): shows
    // what they now hold for the choices on screen, and writes nothing.
    virtual void reload() = 0;
    // The files whose values the page shows now, as the actions name them:
    // when one of them changes on disk (a script, the game, another window),
    // the page hears of it through the workspace and reloads.
    virtual QStringList shownFiles() const { return {}; }
};

template <class P>
P *findPage(const QList<Page *> &pages)
{
    for (Page *page : pages)
        if (auto *found = qobject_cast<P *>(page))
            return found;
    return nullptr;
}
