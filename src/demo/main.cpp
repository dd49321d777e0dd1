/*
 * Turns two folder names from the command line into a demo game folder and a careers folder, both
 * filled by DemoData::writeGameFolder(); the exit status is 0 for success, 1 when writing failed
 * and 2 for a wrong number of arguments.
 */
#include "demo/demodata.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("saltmere-demo"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Builds a demo game folder with made-up data, to try the editor without the game."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("game-dir"), QStringLiteral("Folder to create the game files in."));
    parser.addPositionalArgument(QStringLiteral("careers-dir"), QStringLiteral("Folder to create two careers in."));
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    // showHelp() ends the program, so args[0] and args[1] below exist.
    if (args.size() != 2)
        parser.showHelp(2);
    const QString err =
        DemoData::writeGameFolder(QDir(args[0]).absolutePath(), QDir(args[1]).absolutePath());
    if (!err.isEmpty()) {
        std::fprintf(stderr, "saltmere-demo: %s\n", qPrintable(err));
        return 1;
    }
    return 0;
}
