#include "host/inicli.h"
#include "ui/messageboxes.h"
#include "host/settings.h"
#include "app/startup.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

#ifndef _WIN32
#include <unistd.h>
#endif

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "ini") == 0) {
        // No application object: Qt would take arguments such as
        // "-qmljsdebugger=…" for itself, and a key or value may look like one.
        QStringList args;
        for (int i = 2; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        return runIniCommand(args);
    }
#ifdef SALTMERE_WEBENGINE
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#ifndef _WIN32
    // The browser engine refuses its sandbox to root.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Saltmere Edit"));
    QString error;
    const auto settings = Settings::fromArguments(QApplication::arguments(), &error);
    if (!settings) {
        std::fprintf(stderr, "saltmere-edit: %s\n", error.toUtf8().constData());
        return 2;
    }
    WidgetMessageBoxes boxes;
    Form2_Load(*settings, boxes);
    return app.exec();
}
