#include "form1.h"

#include "host/gameplace.h"
#include "ui/designfont.h"
#include "ui/filefollower.h"
#include "ui/toolkit.h"
#include "backups/backuppage.h"
#include "boat/boatpage.h"
#include "career/careerpage.h"
#include "update/updatepage.h"
#include "weapons/weaponspage.h"
#include "ui_form1.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QWindow>

namespace {
// Compiled in: read from a file, an image goes through Qt's image format
// plugins, every one of them loaded to ask whether it knows the file, which
// cost more than the rest of the window's extras together.
#include "icon.xpm"
} // namespace

Form1::Form1(const Settings &settings, const CodePage &codePage, MessageBoxes &boxes, QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::Form1>()), m_settings(settings),
      m_session(gamePlace(settings), codePage, QStringLiteral("主窗口"), {}, Leftovers::Later),
      CareersFolder(m_session.careersFolder()),
      m_workspace(m_session.edit(), boxes, this)
{
    // Before the forms: the first look-up of the form's 宋体 is remembered,
    // and without the stand-ins it finds a font of other widths.
    registerDesignFontSubstitutes();
    m_ui->setupUi(this);

    // The tabs, in order; each takes its title from its page's form. Made
    // inside the tab widget, each page's controls take the window's font as
    // they are made: a page made on its own would lay its texts out in the
    // desktop's font first, and again once in the window.
    const PageContext context{m_workspace, m_settings, CareersFolder, [this] { return TimerTicks; }};
    QWidget *const tabs = m_ui->SSTab1;
    m_pages = {
        new BoatPage(context, tabs),
        new CareerPage(context, tabs),
        new WeaponsPage(context, tabs),
        new UpdatePage(context, tabs),
        new BackupPage(m_session.backups(), m_workspace, tabs),
    };
    // Files changed behind the pages (an action replaced them whole, another
    // program wrote one): every page shows what they now hold, writing nothing.
    for (Page *page : std::as_const(m_pages)) {
        m_ui->SSTab1->addTab(page, page->windowTitle());
        connect(&m_workspace, &Workspace::filesChanged, page, [page](const FilesChange &change) {
            if (change.when == FilesChange::When::Settled)
                page->reload();
        });
    }

#ifndef Q_OS_WIN
    // The form was drawn with each frame's title on the frame's line and its
    // first control just below it, as Windows draws frames. Fusion, the
    // default elsewhere, puts the title above the line, and the first
    // control then crosses it. Only the frames take Qt's own windows style:
    // every other control keeps the desktop's look.
    static QStyle *const frames = [] {
        QStyle *style = QStyleFactory::create(QStringLiteral("windows"));
        if (style)
            style->setParent(qApp);
        return style;
    }();
    if (frames)
        for (QGroupBox *frame : findChildren<QGroupBox *>())
            frame->setStyle(frames);
#endif
    Toolkit::settle(this);
    setWindowIcon(QIcon(QPixmap(icon)));

    // A file shown that another program changed shows anew, through the same
    // channel as a file an action replaced. The files are taken as each
    // action of the window leaves them.
    m_follower = new FileFollower([this] { return shownPaths(); }, [this] { return m_workspace.busy(); },
                                  [this] { m_workspace.showFilesAnew(); }, this);
    m_workspace.onActionEnded = [this] { m_follower->follow(); };
    // Nothing read at load is missed: the follower compares what it then
    // finds with the files as the load left them.
    // Saves that never ended left temporary files nobody reads; removed
    // before the watch starts, which would hear of it.
    whenOnScreen([this] { m_session.removeLeftovers(); });
    whenOnScreen([this] { m_follower->watch(); });

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &Form1::Timer1_Timer);
    m_timer->start();
}

Form1::~Form1() = default;


void Form1::Form_Load()
{
    Workspace::Scope action(m_workspace);
    TimerTicks = 0;
    for (Page *page : std::as_const(m_pages))
        page->load();
}

void Form1::whenOnScreen(std::function<void()> work)
{
    if (m_painted)
        QTimer::singleShot(0, this, std::move(work));
    else
        m_whenOnScreen << std::move(work);
}

bool Form1::event(QEvent *event)
{
    // The window paints its controls while it takes an update request (also
    // when they cover all of it and it gets no paint of its own).
    const bool painting = event->type() == QEvent::UpdateRequest || event->type() == QEvent::Paint;
    const bool handled = QWidget::event(event);
    if (painting && !m_painted && windowHandle() && windowHandle()->isExposed()) {
        m_painted = true;
        for (std::function<void()> &work : m_whenOnScreen)
            QTimer::singleShot(0, this, std::move(work));
        m_whenOnScreen.clear();
    }
    return handled;
}

QStringList Form1::shownPaths() const
{
    // Found as an action finds them, without the action's lookups: those
    // are made again by each action, so a copy in the VirtualStore that
    // appears later is seen.
    ProfileSession lookup = m_session.lookup();
    QStringList paths;
    for (const Page *page : std::as_const(m_pages))
        for (const QString &file : page->shownFiles())
            paths << lookup.resolve(file);
    return paths;
}

void Form1::Timer1_Timer()
{
    ++TimerTicks;
    if (TimerTicks > 100)
        m_timer->stop();
}
