#pragma once

#include "app/form1.h"
#include "app/startup.h"
#include "boat/boatpage.h"
#include "career/careerpage.h"
#include "weapons/weaponspage.h"
#include "host/gameplace.h"
#include "host/settings.h"
#include "ui/toolkit.h"
#include "support/fixtures.h"
#include "support/recordingboxes.h"
#include "ui_boatpage.h"
#include "ui_careerpage.h"
#include "ui_form1.h"
#include "ui_weaponspage.h"

#include <QAbstractItemView>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <memory>

// Clicks the window's check box on its box, as a player does, its page
// brought to the top first; false when it cannot be used there.
inline bool clickOnItsPage(Form1 *window, QCheckBox *box)
{
    for (QWidget *page = box; page; page = page->parentWidget())
        if (window->ui()->SSTab1->indexOf(page) >= 0)
            window->ui()->SSTab1->setCurrentWidget(page);
    if (!box->isVisible() || !box->isEnabled())
        return false;
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    return true;
}

// A game folder of a test's own and the main window over it, driven as a
// player drives it: through the visible, enabled controls.
class Game {
public:
    explicit Game(const QByteArray &basicCfg)
    {
        quietOffscreenPlatform();
        Fixtures::writeFile(cfgPath(), basicCfg);
    }

    // The offscreen platform warns of every popup it cannot raise or grab.
    static void quietOffscreenPlatform()
    {
        static QtMessageHandler previous = nullptr;
        static bool installed = false;
        if (installed)
            return;
        installed = true;
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &msg) {
            if (!msg.startsWith(QLatin1String("This plugin does not support")) && previous)
                previous(type, context, msg);
        });
    }

    QString dir() const { return m_dir.path(); }
    QString careersDir() const { return m_dir.filePath(QStringLiteral("careers")); }
    QString cfgPath() const { return m_dir.filePath(QStringLiteral("data/Cfg/basic.cfg")); }
    QByteArray cfg() const { return Fixtures::readFile(cfgPath()); }

    Settings settings() const
    {
        Settings s;
        s.gameDir = dir();
        s.careersDir = careersDir();
        return s;
    }

    // Opens the main window and runs its load, as the start-up check does.
    Form1 *open()
    {
        m_window = std::make_unique<Form1>(settings(), *CodePage::byName(QStringLiteral("GBK")), boxes);
        return opened();
    }

    // Starts as the program does: the main window with what start-up adds
    // (its boxes, the watch for a running game).
    Form1 *start()
    {
        m_window.reset(qobject_cast<Form1 *>(Form2_Load(settings(), boxes)));
        if (!m_window)
            return nullptr;
        m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        return opened();
    }

private:
    Form1 *opened()
    {
        m_window->workspace().edit().onWrite = [this](const QString &section, const QString &key, const QString &value) {
            writes << section + u'/' + key + u'=' + value;
        };
        if (!m_window->isVisible())
            m_window->Form_Load();
        // Tests count the seconds themselves (tick()).
        m_window->Timer1()->stop();
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            qWarning("window not exposed");
        return m_window.get();
    }

public:
    Form1 *window() const { return m_window.get(); }
    // Seconds pass on the window's timer.
    void tick(int n)
    {
        for (int i = 0; i < n; ++i)
            m_window->Timer1_Timer();
    }
    Ui::Form1 *ui() const { return m_window->ui(); }
    // The controls of each page.
    Ui::BoatPage *boat() const { return m_window->page<BoatPage>()->ui(); }
    Ui::CareerPage *career() const { return m_window->page<CareerPage>()->ui(); }
    Ui::WeaponsPage *weapons() const { return m_window->page<WeaponsPage>()->ui(); }

    // A control can be used only on the page on top, visible and enabled.
    bool reachable(QWidget *control)
    {
        QWidget *page = control;
        while (page && !qobject_cast<QTabWidget *>(page->parentWidget() ? page->parentWidget()->parentWidget() : nullptr))
            page = page->parentWidget();
        if (page)
            ui()->SSTab1->setCurrentWidget(page);
        if (!control->isVisible() || !control->isEnabled()) {
            qWarning("%s cannot be used now", qPrintable(control->objectName()));
            return false;
        }
        return true;
    }

    // Opens the list and picks the entry, as a player does.
    bool choose(DropDown *list, const QString &text)
    {
        if (!reachable(list))
            return false;
        const int index = list->findText(text, Qt::MatchExactly);
        if (index < 0) {
            qWarning("%s has no entry %s", qPrintable(list->objectName()), qPrintable(text));
            return false;
        }
        list->showPopup();
        QAbstractItemView *view = list->view();
        const QModelIndex item = view->model()->index(index, list->modelColumn(), list->rootModelIndex());
        // Picked in the open list with the keyboard: a mouse release that
        // follows the popup too closely is taken for the click that opened it.
        view->setCurrentIndex(item);
        QTest::keyClick(view, Qt::Key_Return);
        if (view->isVisible()) {
            qWarning("the list of %s did not close", qPrintable(list->objectName()));
            list->hidePopup();
            return false;
        }
        return true;
    }

    // Clicks a line of a list box.
    bool chooseLine(ListBox *list, int row)
    {
        if (!reachable(list) || row < 0 || row >= list->count()) {
            qWarning("%s has no line %d", qPrintable(list->objectName()), row);
            return false;
        }
        QListWidgetItem *item = list->item(row);
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        return list->currentRow() == row;
    }

    bool click(QWidget *control)
    {
        if (!reachable(control))
            return false;
        // A check box is clicked on its box.
        const QPoint at = qobject_cast<QCheckBox *>(control) ? QPoint(8, control->height() / 2)
                                                             : control->rect().center();
        QTest::mouseClick(control, Qt::LeftButton, {}, at);
        return true;
    }

    bool type(QLineEdit *field, const QString &text)
    {
        if (!reachable(field))
            return false;
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
        return true;
    }

    // The entries a list shows, and the prompts since the last look.
    static QStringList entries(const QComboBox *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->itemText(i);
        return out;
    }
    QStringList prompts() { return boxes.takePrompts(); }
    QStringList takeWrites()
    {
        QStringList out = writes;
        writes.clear();
        return out;
    }

    RecordingMessageBoxes boxes;
    QStringList writes;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Form1> m_window;
};

// The value of a key as the file on disk holds it now (empty when missing).
inline QString valueOnDisk(const Game &game, const QString &section, const QString &key)
{
    ProfileSession session(game.dir(), *CodePage::byName(QStringLiteral("GBK")), programFolders());
    return session.get(section, key, QStringLiteral("./data/Cfg/basic.cfg"));
}

// Another program (the game, a script) changes a value of the base
// configuration, as the window's own save would: whole, beside the window.
inline bool setOnDisk(const Game &game, const QString &section, const QString &key, const QString &value)
{
    ProfileSession session(game.dir(), *CodePage::byName(QStringLiteral("GBK")), programFolders());
    return session.set(section, key, value, QStringLiteral("./data/Cfg/basic.cfg")).ok() && session.commit().ok();
}

inline bool keyOnDisk(const Game &game, const QString &section, const QString &key)
{
    return ProfileDocument::parse(game.cfg(), *CodePage::byName(QStringLiteral("GBK")))
        .value(section, key)
        .has_value();
}
