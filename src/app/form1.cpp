#include "form1.h"

#include "host/documents.h"
#include "host/recovery.h"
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
#include <QGroupBox>
#include <QShortcut>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

namespace {
// Compiled in: read from a file, an image goes through Qt's image format
// plugins, every one of them loaded to ask whether it knows the file, which
// cost more than the rest of the window's extras together.
#include "icon.xpm"
} // namespace

Form1::Form1(const Settings &settings, const CodePage &codePage, MessageBoxes &boxes, QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::Form1>()), m_settings(settings),
      CareersFolder(Documents::careersFolder(settings.gameDir, settings.careersDir)), m_folders(programFolders()),
      m_backups(std::make_unique<BackupStore>(settings.gameDir, CareersFolder, m_folders.backups())),
      m_workspace(ProfileSession(settings.gameDir, codePage, m_folders, settings.virtualStore), boxes, this),
      m_codePage(codePage)
{
    m_backups->setVirtualStore(settings.virtualStore);
    m_workspace.edit().setBackups(m_backups.get());
    m_workspace.edit().lockFolders(
        {settings.gameDir, CareersFolder},
        QStringLiteral("主窗口"));
    // Before the forms: the first look-up of the form's 宋体 is remembered,
    // and without the stand-ins it finds a font of other widths.
    registerDesignFontSubstitutes();
    m_ui->setupUi(this);

    // The tabs, in order; each takes its title from its page's form. Made
    // inside the tab widget, each page's controls take the window's font as
    // they are made: a page made on its own would lay its texts out in the
    // desktop's font first, and again once in the window.
    const PageContext context{m_workspace, m_settings, CareersFolder, [this] { return TimerTicks; }, m_pages};
    QWidget *const tabs = m_ui->SSTab1;
    m_pages = {
        new BoatPage(context, tabs),
        new CareerPage(context, tabs),
        new WeaponsPage(context, tabs),
        new UpdatePage(context, tabs),
        new BackupPage(*m_backups, m_workspace, tabs),
    };
    for (Page *page : std::as_const(m_pages))
        m_ui->SSTab1->addTab(page, page->windowTitle());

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

    // Anywhere in the window, as the history tab's buttons, after the same
    // question: Ctrl+Z takes the newest entry back, Ctrl+Y and Ctrl+Shift+Z
    // make the newest undo again. A text box keeps these keys for its own text.
    BackupPage *backups = page<BackupPage>();
    struct Key {
        QKeySequence keys;
        const char *name;
        void (BackupPage::*handler)();
    };
    const Key keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Z), "undoShortcut", &BackupPage::undo_Click},
        {QKeySequence(Qt::CTRL | Qt::Key_Y), "redoShortcut", &BackupPage::redo_Click},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), "redoShiftShortcut", &BackupPage::redo_Click},
    };
    for (const Key &key : keys) {
        auto *shortcut = new QShortcut(key.keys, this);
        shortcut->setObjectName(QString::fromLatin1(key.name));
        m_workspace.on(shortcut, &QShortcut::activated, backups, key.handler);
    }
    m_workspace.onFilesChanged = [this] { reloadPages(); };

    // A file shown that another program changed shows anew, through the same
    // channel as a file an action replaced. The files are taken as each
    // action of the window leaves them.
    m_follower = new FileFollower([this] { return shownPaths(); }, [this] { return m_workspace.busy(); },
                                  [this] { m_workspace.filesChanged(); }, this);
    m_workspace.onActionEnded = [this] { m_follower->follow(); };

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

void Form1::reloadPages()
{
    for (Page *page : std::as_const(m_pages))
        page->reload();
}

QStringList Form1::shownPaths() const
{
    // Found as an action finds them, without the action's lookups: those
    // are made again by each action, so a copy in the VirtualStore that
    // appears later is seen.
    ProfileSession lookup(m_settings.gameDir, m_codePage, m_folders, m_settings.virtualStore);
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
