#include "host/commands.h"
#include "host/documents.h"
#include "host/inicli.h"
#include "host/recovery.h"
#include "ui/messageboxes.h"
#include "host/gamefolder.h"
#include "host/settings.h"
#include "app/startup.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc > 1 && (std::strcmp(argv[1], "ini") == 0 || isActionCommand(QString::fromLocal8Bit(argv[1])))) {
        // No application object: Qt would take arguments such as
        // "-qmljsdebugger=…" for itself, and a key or value may look like one.
        QStringList args;
        for (int i = 1; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        return args[0] == QLatin1String("ini") ? runIniCommand(args.mid(1)) : runActionCommand(args);
    }
    // Options first, without a display: --help, --version and a bad option
    // answer on a terminal or in a script with none.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QString error, print;
    auto settings = Settings::fromArguments(arguments, &error, &print);
    if (!settings) {
        if (!print.isEmpty()) {
            std::fputs(print.toLocal8Bit().constData(), stdout);
            return 0;
        }
        std::fprintf(stderr, "saltmere-edit: %s\n", error.toLocal8Bit().constData());
        return 2;
    }
    // The update page's browser engine, loaded later from a module, shares
    // its graphics contexts with the window.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Saltmere Edit"));
    settings->gameDir = GameFolder::find(*settings, GameFolder::remembered(), chooseGameFolder);
    recoverInterruptedChanges(settings->gameDir, Documents::careersFolder(settings->gameDir, settings->careersDir));
    WidgetMessageBoxes boxes;
    Form2_Load(*settings, boxes);
    // For the start-up measurement (bench/startup.sh): end once the window is up.
    if (qEnvironmentVariableIsSet("SALTMERE_QUIT_WHEN_SHOWN"))
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
