#include "host/arguments.h"
#include "cli/commandline.h"
#include "ui/messageboxes.h"
#include "host/gamefolder.h"
#include "app/startup.h"
#include "app/quitonceshown.h"

#include <QApplication>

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
    // A command runs and ends here, as do --help, --version and a mistake;
    // the window needs settings.
    CommandLine::Outcome outcome = CommandLine::run(commandLineArguments(argc, argv));
    if (!outcome.window)
        return outcome.status;
    Settings *settings = &*outcome.window;
#ifdef SALTMERE_WEBENGINE_MODULE
    // The update page's browser engine, loaded later from a module, shares
    // its graphics contexts with the window. Without the module there is
    // nothing to share with, and the context made for it at start pages in
    // the system's OpenGL and X libraries for nothing.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Saltmere Edit"));
    settings->gameDir = GameFolder::find(*settings, GameFolder::remembered, chooseGameFolder);
    WidgetMessageBoxes boxes;
    Form2_Load(*settings, boxes);
    quitOnceShown();
    return app.exec();
}
