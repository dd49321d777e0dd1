#include "settings.h"

#include <QCommandLineParser>
#include <QDir>

std::optional<Settings> Settings::fromArguments(const QStringList &arguments, QString *error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Saltmere Edit: edits the game's configuration and career files."));
    parser.addHelpOption();
    const QCommandLineOption gameDir(QStringLiteral("game-dir"),
                                     QStringLiteral("The game folder (default: the working folder; env SALTMERE_GAME_DIR)."),
                                     QStringLiteral("dir"));
    const QCommandLineOption careersDir(
        QStringLiteral("careers-dir"),
        QStringLiteral("The careers folder, instead of the one in the documents folder (env SALTMERE_CAREERS_DIR)."),
        QStringLiteral("dir"));
    const QCommandLineOption updateUrl(QStringLiteral("update-url"),
                                       QStringLiteral("Address of the update and feedback page (env SALTMERE_UPDATE_URL)."),
                                       QStringLiteral("url"));
    const QCommandLineOption codePage(QStringLiteral("codepage"),
                                      QStringLiteral("Code page of the profile files (default GBK; env SALTMERE_CODEPAGE)."),
                                      QStringLiteral("name"));
    parser.addOptions({gameDir, careersDir, updateUrl, codePage});
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);

    auto pick = [&](const QCommandLineOption &option, const char *env) {
        return parser.isSet(option) ? parser.value(option) : qEnvironmentVariable(env);
    };
    Settings s;
    const QString dir = pick(gameDir, "SALTMERE_GAME_DIR");
    s.gameDir = QDir(dir.isEmpty() ? QDir::currentPath() : dir).absolutePath();
    const QString careers = pick(careersDir, "SALTMERE_CAREERS_DIR");
    if (!careers.isEmpty())
        s.careersDir = QDir(careers).absolutePath();
    s.updateUrl = pick(updateUrl, "SALTMERE_UPDATE_URL");
    s.codePage = codePageName(parser.value(codePage));
    return s;
}

QString Settings::codePageName(const QString &given)
{
    QString name = given.isEmpty() ? qEnvironmentVariable("SALTMERE_CODEPAGE") : given;
    return name.isEmpty() ? QStringLiteral("GBK") : name;
}
