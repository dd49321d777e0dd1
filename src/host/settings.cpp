#include "settings.h"

#include "host/commands.h"
#include "host/virtualstorefolders.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "profile/codepage.h"

std::optional<Settings> Settings::fromArguments(const QStringList &arguments, QString *error, QString *print)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Saltmere Edit: edits the game's configuration and career files."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays help on commandline options."));
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Displays version information."));
    parser.addOption(help);
    parser.addOption(version);
    // QApplication's own options, taken by it before the window opens.
    for (const char *name : {"platform", "platformpluginpath", "platformtheme", "plugin", "display", "style",
                             "stylesheet", "qwindowgeometry", "qwindowtitle", "qwindowicon", "session",
                             "geometry", "title", "icon", "widgetcount", "fontengine", "dialogs"}) {
        QCommandLineOption qt(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        if (qstrcmp(name, "widgetcount") == 0)
            qt = QCommandLineOption(QString::fromLatin1(name));
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }
    QCommandLineOption reverse(QStringLiteral("reverse"));
    reverse.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(reverse);
    const QCommandLineOption gameDir(QStringLiteral("game-dir"),
                                     QStringLiteral("The game folder (default: the working folder; env SALTMERE_GAME_DIR)."),
                                     QStringLiteral("dir"));
    const QCommandLineOption careersDir(
        QStringLiteral("careers-dir"),
        QStringLiteral("The careers folder (env SALTMERE_CAREERS_DIR; default: Saltmere/data/cfg/Careers in the "
                       "documents folder, %1, or in the Wine prefix's when the game is inside one, or in the Proton prefix "
                       "of its Steam library that holds the careers, steamapps/compatdata/*/pfx/drive_c/users/steamuser/"
                       "Documents, when the game is in steamapps/common).")
            .arg(QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))),
        QStringLiteral("dir"));
    const QCommandLineOption updateUrl(QStringLiteral("update-url"),
                                       QStringLiteral("Address of the update and feedback page (env SALTMERE_UPDATE_URL)."),
                                       QStringLiteral("url"));
    const QCommandLineOption codePage(QStringLiteral("codepage"),
                                      QStringLiteral("Code page of the profile files (default GBK; env SALTMERE_CODEPAGE)."),
                                      QStringLiteral("name"));
    parser.addOptions({gameDir, careersDir, updateUrl, codePage});
    parser.addPositionalArgument(QStringLiteral("game-dir"),
                                 QStringLiteral("The game folder, as a file manager or a shortcut passes it."),
                                 QStringLiteral("[GAME-DIR]"));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    if (print && (parser.isSet(help) || parser.isSet(version))) {
        // No application object is there yet to name the program.
        *print = parser.isSet(help)
                     ? parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("saltmere-edit")) +
                           QStringLiteral("\n       saltmere-edit ini get|set …   (see README)\n") + actionCommandsUsage()
                     : QStringLiteral("saltmere-edit %1\n").arg(QStringLiteral(SALTMERE_VERSION));
        return std::nullopt;
    }

    auto pick = [&](const QCommandLineOption &option, const char *env) {
        return parser.isSet(option) ? parser.value(option) : qEnvironmentVariable(env);
    };
    // One folder alone is the game folder ("open with", a shortcut); any
    // other argument is a mistake to be told, not ignored.
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1 || (!positional.isEmpty() && parser.isSet(gameDir))) {
        *error = QStringLiteral("多余的参数：%1").arg(positional.join(u' '));
        return std::nullopt;
    }
    const QString folderArgument = positional.value(0);
    if (!positional.isEmpty() && !QFileInfo(folderArgument).isDir()) {
        *error = QStringLiteral("不是文件夹：%1").arg(folderArgument);
        return std::nullopt;
    }
    Settings s;
    const QString dir = folderArgument.isEmpty() ? pick(gameDir, "SALTMERE_GAME_DIR") : folderArgument;
    s.gameDirGiven = !dir.isEmpty();
    s.gameDir = QDir(dir.isEmpty() ? QDir::currentPath() : dir).absolutePath();
    const QString careers = pick(careersDir, "SALTMERE_CAREERS_DIR");
    if (!careers.isEmpty())
        s.careersDir = QDir(careers).absolutePath();
    s.updateUrl = pick(updateUrl, "SALTMERE_UPDATE_URL");
    s.codePage = codePageName(parser.value(codePage));
    // A code page that cannot hold a profile file is told before any window.
    if (!CodePage::byName(s.codePage)) {
        *error = QStringLiteral("不认识或不能用于配置文件的代码页：%1").arg(s.codePage);
        return std::nullopt;
    }
    s.virtualStore = VirtualStoreFolders::find();
    return s;
}

QString Settings::codePageName(const QString &given)
{
    QString name = given.isEmpty() ? qEnvironmentVariable("SALTMERE_CODEPAGE") : given;
    return name.isEmpty() ? QStringLiteral("GBK") : name;
}
