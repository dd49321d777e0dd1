#include "host/arguments.h"
#include "host/documents.h"
#include "host/recovery.h"
#include "host/scriptcommand.h"
#include "ui/messageboxes.h"
#include "host/gamefolder.h"
#include "host/settings.h"
#include "app/startup.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QTimer>

#include <cstdio>
#include <cstring>

#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char **argv)
{
#ifdef __GLIBC__
    // A click reads, parses and writes files of tens of kilobytes, and frees
    // it all when it ends; by default the C library hands that memory back to
    // the system at once, so that every click faults it in again (some 80
    // page faults a click on the base configuration). Keeping a few megabytes
    // spares that. Set here, by the program, not by a library it links.
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
#endif
    const QStringList arguments = commandLineArguments(argc, argv);
    if (isScriptCommand(arguments.mid(1))) {
        // No application object: Qt would take arguments such as
        // "-qmljsdebugger=…" for itself, and a key or value may look like one.
        useParentConsole();
        return runScriptCommand(arguments.mid(1));
    }
    // Options first, without a display: --help, --version and a bad option
    // answer on a terminal or in a script with none.
    QString error, print;
    auto settings = Settings::fromArguments(arguments, &error, &print);
    if (!settings) {
        useParentConsole();
        if (!print.isEmpty()) {
            std::fputs(print.toUtf8().constData(), stdout);
            return 0;
        }
        std::fprintf(stderr, "saltmere-edit: %s\n", error.toUtf8().constData());
        return 2;
    }
    // The update page's browser engine, loaded later from a module, shares
    // its graphics contexts with the window.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Saltmere Edit"));
    // Qt's own dialogs and buttons in the interface's language.
    QTranslator qtTexts;
    for (const QString &dir : {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                               QCoreApplication::applicationDirPath() + QStringLiteral("/translations")}) {
        if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"), dir)) {
            QCoreApplication::installTranslator(&qtTexts);
            break;
        }
    }
    settings->gameDir = GameFolder::find(*settings, GameFolder::remembered(), chooseGameFolder);
    const QStringList problems = recoverInterruptedChanges(
        programFolders(), settings->gameDir, Documents::careersFolder(settings->gameDir, settings->careersDir),
        settings->virtualStore);
    for (const QString &problem : problems)
        std::fprintf(stderr, "saltmere-edit: %s\n", problem.toUtf8().constData());
    WidgetMessageBoxes boxes;
    Form2_Load(*settings, boxes);
    // For the start-up measurement (bench/startup.sh): end once the window is up.
    if (qEnvironmentVariableIsSet("SALTMERE_QUIT_WHEN_SHOWN"))
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
