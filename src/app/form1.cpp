#include "form1.h"

#include "host/documents.h"
#include "host/recovery.h"
#include "ui/designfont.h"
#include "backups/backuppage.h"
#include "basecfg/deckgunpage.h"
#include "basecfg/equipmentpage.h"
#include "basecfg/fatiguepage.h"
#include "career/careerpage.h"
#include "upgrades/upgradepage.h"
#include "torpedo/torpedopage.h"
#include "ui_form1.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QShortcut>
#include <QStyle>
#include <QStyleFactory>
#include <QFileInfo>
#include <QTimer>

#include "storage/gamepaths.h"

namespace {
// Compiled in: read from a file, an image goes through Qt's image format
// plugins, every one of them loaded to ask whether it knows the file, which
// cost more than the rest of the window's extras together.
#include "icon.xpm"
} // namespace

Form1::Form1(const Settings &settings, const CodePage &codePage, MessageBoxes &boxes, QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::Form1>()), m_settings(settings), m_folders(programFolders()),
      m_backups(std::make_unique<BackupStore>(settings.gameDir,
                                              Documents::careersFolder(settings.gameDir, settings.careersDir),
                                              m_folders.backups())),
      m_workspace(ProfileSession(settings.gameDir, codePage, m_folders, settings.virtualStore), boxes, this)
{
    m_backups->setVirtualStore(settings.virtualStore);
    m_workspace.edit().setBackups(m_backups.get());
    m_workspace.edit().lockFolders(
        {settings.gameDir, Documents::careersFolder(settings.gameDir, settings.careersDir)},
        QStringLiteral("主窗口"));
    // Before the form: the first look-up of the form's 宋体 is remembered,
    // and without the stand-ins it finds a font of other widths.
    registerDesignFontSubstitutes();
    m_ui->setupUi(this);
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
    applyDesignFonts();
    setWindowIcon(QIcon(QPixmap(icon)));

    m_torpedo = new TorpedoPage(m_ui.get(), m_workspace, this);
    m_deckGun = new DeckGunPage(m_ui.get(), m_workspace, this);
    m_equipment = new EquipmentPage(m_ui.get(), m_workspace, this);
    m_fatigue = new FatiguePage(m_ui.get(), m_workspace, [this] { return TimerTicks; }, this);
    m_career = new CareerPage(m_ui.get(), m_workspace, this);
    m_upgrades = new UpgradePage(m_ui.get(), m_workspace, this);
    m_backupPage = new BackupPage(*m_backups, m_workspace, m_ui->SSTab1);
    m_backupPage->setObjectName(QStringLiteral("SSTab1Page4"));
    m_ui->SSTab1->addTab(m_backupPage, QStringLiteral("备份"));
    // Ctrl+Z anywhere in the window takes the newest run back, as the tab's
    // button does, after the same question.
    auto *undo = new QShortcut(QKeySequence::Undo, this);
    undo->setObjectName(QStringLiteral("undoShortcut"));
    m_workspace.on(undo, &QShortcut::activated, m_backupPage, &BackupPage::undoLast_Click);
    m_workspace.onFilesChanged = [this] { reloadPages(); };

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &Form1::Timer1_Timer);
    m_timer->start();
}

Form1::~Form1() = default;

void Form1::applyDesignFonts()
{
    // The window's own 宋体 9 comes from the form, set before its controls
    // exist; setting it again here would walk every control once more.
    m_ui->Label1->setFont(designFont(QStringLiteral("宋体"), 10.5));
    m_ui->Label2->setFont(designFont(QStringLiteral("宋体"), 10.5));
    m_ui->Label41->setFont(designFont(QStringLiteral("楷体_GB2312"), 12));
    m_ui->Label10->setFont(designFont(QStringLiteral("楷体_GB2312"), 12));
}

void Form1::Form_Load()
{
    Workspace::Scope action(m_workspace);
    TimerTicks = 0;
    m_ui->WebBrowser1->navigate(m_settings.updateUrl);
    CareersFolder = Documents::careersFolder(m_settings.gameDir, m_settings.careersDir);
    m_career->setCareersFolder(CareersFolder);
    for (const QString &career : Documents::listCareers(CareersFolder))
        m_ui->Combo15->addEntry(career);
    // An empty list says where it looked, so that the player can give the
    // folder (--careers-dir).
    const QString careers = QDir::toNativeSeparators(CareersFolder);
    const bool found = !CareersFolder.isEmpty() && QFileInfo(GamePaths::resolve(QString(), CareersFolder)).isDir();
    QString tip = CareersFolder.isEmpty() ? QStringLiteral("找不到“文档”文件夹，请用 --careers-dir 指定存档文件夹")
                  : found                 ? QStringLiteral("存档文件夹：%1").arg(careers)
                                          : QStringLiteral("存档文件夹不存在：%1\n请用 --careers-dir 指定存档文件夹").arg(careers);
    const QString steam = Documents::steamPrefixes(m_settings.gameDir);
    if (!found && m_settings.careersDir.isEmpty() && !steam.isEmpty())
        tip += QStringLiteral("\n也找过 Steam 的 Proton 前缀：%1").arg(QDir::toNativeSeparators(
                   steam + QStringLiteral("/*/pfx/drive_c/users/steamuser/Documents/Saltmere/data/cfg/Careers")));
    m_ui->Combo15->setToolTip(tip);
    m_fatigue->followMarker();
}

void Form1::reloadPages()
{
    m_torpedo->reload();
    m_deckGun->reload();
    m_equipment->reload();
    m_fatigue->reload();
    m_career->reload();
    m_backupPage->refresh();
}

void Form1::Timer1_Timer()
{
    ++TimerTicks;
    if (TimerTicks > 100)
        m_timer->stop();
}
