#include "startup.h"

#include "actions/gamefiles.h"
#include "actions/told.h"
#include "app/form1.h"
#include "app/form2.h"
#include "career/careerpage.h"
#include "host/arguments.h"
#include "host/gamefolder.h"
#include "host/runninggame.h"
#include "host/virtualstorefolders.h"
#include "storage/gamepaths.h"
#include "ui/qttexts.h"
#include "ui_form2.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <cstdio>

#ifdef _WIN32
// shellapi.h needs the types windows.h declares.
#include <windows.h>
#include <shellapi.h>
#endif

QString chooseGameFolder()
{
    installQtTexts();
    for (;;) {
        const QString dir = QFileDialog::getExistingDirectory(nullptr, QStringLiteral("选择游戏目录"));
        if (dir.isEmpty() || GameFolder::holdsGame(dir))
            return dir;
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("错误"),
                        QStringLiteral("这个文件夹里没有 data/cfg/basic.cfg，请选择游戏目录：\n%1")
                            .arg(QDir::toNativeSeparators(dir)),
                        QMessageBox::Ok);
        box.exec();
    }
}

namespace {
// The same settings, for a new start of the editor on `gameDir`.
QStringList restartArguments(const Settings &settings, const QString &gameDir)
{
    QStringList arguments{QStringLiteral("--game-dir"), gameDir};
    if (!settings.careersDir.isEmpty())
        arguments << QStringLiteral("--careers-dir") << settings.careersDir;
    if (!settings.updateUrl.isEmpty())
        arguments << QStringLiteral("--update-url") << settings.updateUrl;
    arguments << QStringLiteral("--codepage") << settings.codePage;
    return arguments;
}

#ifdef _WIN32
bool startAsAdministrator(const QStringList &arguments)
{
    const std::wstring program = QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toStdWString();
    const std::wstring parameters = windowsCommandLine(arguments).toStdWString();
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOASYNC;
    info.lpVerb = L"runas";
    info.lpFile = program.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&info); // false also when the player says no to the prompt
}
#endif

// A game the editor may not write in is told once, at start, not at the
// first save: the pages only show, and the way out is offered. True when
// another editor was started in this one's place.
bool offerWayOut(Form1 *main, const Settings &settings, MessageBoxes &boxes)
{
    const QList<GameSession::Unwritable> &refused = main->session().unwritable();
    if (refused.isEmpty())
        return false;
    QStringList lines{QStringLiteral("修改器不能修改这个游戏的文件：")};
    bool administrator = false;
    for (const GameSession::Unwritable &u : refused) {
        lines << QStringLiteral("%1：%2").arg(QDir::toNativeSeparators(u.folder), reasonText(u.error()));
        administrator = administrator || u.administrator;
    }
    lines << QStringLiteral("各页仍然可以查看，但修改器不会写入任何文件。");
    const QString asAdministrator = QStringLiteral("以管理员身份重新启动");
    const QString another = QStringLiteral("选择其他游戏目录");
    QStringList buttons;
#ifdef _WIN32
    if (administrator) {
        lines << QStringLiteral("可以以管理员身份重新启动修改器，或者选择其他游戏目录。");
        buttons << asAdministrator;
    } else {
        lines << QStringLiteral("可以选择其他游戏目录。");
    }
#else
    Q_UNUSED(administrator);
    lines << QStringLiteral("可以选择其他游戏目录，或者改好文件夹的权限后重新启动修改器。");
#endif
    buttons << another << QStringLiteral("只查看");
    const QString pressed = buttons.value(boxes.choose(main, lines.join(u'\r'), QStringLiteral("注意"), buttons));
    bool started = false;
#ifdef _WIN32
    if (pressed == asAdministrator)
        started = startAsAdministrator(restartArguments(settings, settings.gameDir));
#endif
    if (pressed == another) {
        const QString dir = chooseGameFolder();
        started = !dir.isEmpty() &&
                  QProcess::startDetached(QCoreApplication::applicationFilePath(), restartArguments(settings, dir));
    }
    // Closed from the event loop, which is not running yet.
    if (started)
        QTimer::singleShot(0, main, &QWidget::close);
    return started;
}

// The player learns once, at start, that the game (and so the editor) uses
// Windows's copies of some of its files, not the files in the game folder.
void tellOfCopies(Form1 *main, const Settings &settings, MessageBoxes &boxes)
{
    const QStringList lines = VirtualStoreFolders::notice(settings.virtualStore, settings.gameDir);
    if (!lines.isEmpty())
        boxes.show(main, lines.join(u'\r'), QStringLiteral("注意"), MessageBoxes::Buttons::Ok);
}
// The game writes its careers over the editor's changes when it saves: the
// player hears so once the window is up, and is asked before every career
// change while it runs, however long after the start the game was started.
void watchForTheGame(Form1 *main, const Settings &settings, MessageBoxes &boxes, bool tellNow)
{
    const QString gameDir = settings.gameDir;
    main->session().edit().guardChanges(main->careersFolder(), [main, gameDir, &boxes] {
        return !RunningGame::find(gameDir) ||
               boxes.show(main, gameRunningQuestion(), QStringLiteral("注意"), MessageBoxes::Buttons::OkCancel) ==
                   MessageBoxes::Answer::Ok;
    });
    if (!tellNow)
        return;
    // After what start-up tells in its own boxes.
    main->whenOnScreen([main, gameDir, &boxes] {
        RunningGame::findThen(gameDir, main, [main, &boxes](const std::optional<RunningGame::Process> &game) {
            if (!game)
                return;
            const QStringList lines{
                QStringLiteral("游戏正在运行（%1）。").arg(QDir::toNativeSeparators(game->program)),
                QStringLiteral("游戏保存时会覆盖对存档的修改：修改存档之前，修改器会先问你。"),
                QStringLiteral("对游戏设置的修改要在游戏重新启动后才生效。")};
            boxes.show(main, lines.join(u'\r'), QStringLiteral("注意"), MessageBoxes::Buttons::Ok);
        });
    });
}
} // namespace

QWidget *Form2_Load(const Settings &settings, MessageBoxes &boxes)
{
    const auto codePage = settings.profileCodePage();
    if (codePage && GamePaths::fileExists(settings.gameDir, GameFiles::basicCfg)) {
        auto *main = new Form1(settings, *codePage, boxes);
        for (const QString &problem : main->session().problems())
            std::fprintf(stderr, "saltmere-edit: %s\n", problem.toUtf8().constData());
        main->setAttribute(Qt::WA_DeleteOnClose);
        main->Form_Load();
        main->show();
        main->whenOnScreen(installQtTexts);
        // For the next start: the configuration's code has no part in this one.
        main->whenOnScreen([dir = settings.gameDir] { GameFolder::remember(dir); });
        const bool staying = !offerWayOut(main, settings, boxes);
        // The backups and the lock cover the careers folder the window
        // started with: a new one takes a new start.
        QObject::connect(main->page<CareerPage>(), &CareerPage::careersFolderChosen, main,
                         [main, settings](const QString &folder) {
                             Settings again = settings;
                             again.careersDir = folder;
                             if (QProcess::startDetached(QCoreApplication::applicationFilePath(),
                                                         restartArguments(again, again.gameDir)))
                                 main->close();
                         });
        if (staying)
            tellOfCopies(main, settings, boxes);
        watchForTheGame(main, settings, boxes, staying);
        return main;
    }
    installQtTexts();
    auto *error = new Form2;
    error->setAttribute(Qt::WA_DeleteOnClose);
    error->ui()->Label1->setText(codePage ? QStringLiteral("没有找到Basic.cfg文件,请把程序放到游戏目录")
                                          : unknownCodePageText(settings.codePage));
    error->show();
    return error;
}
