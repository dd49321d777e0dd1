#include "settings.h"

#include "actions/told.h"
#include "host/virtualstorefolders.h"
#include "profile/codepage.h"

#include <QDir>
#include <QSettings>
#include <QUrl>

std::optional<Settings> Settings::resolve(const Given &given, QString *error)
{
    auto pick = [](const QString &option, const char *env) {
        return option.isEmpty() ? qEnvironmentVariable(env) : option;
    };
    Settings s;
    const QString dir = pick(given.gameDir, "SALTMERE_GAME_DIR");
    s.gameDirGiven = !dir.isEmpty();
    s.gameDir = QDir(dir.isEmpty() ? QDir::currentPath() : dir).absolutePath();
    // Absolute before anything reads it: a relative careers folder would
    // move with the working folder of whatever runs later.
    const QString careers = pick(given.careersDir, "SALTMERE_CAREERS_DIR");
    if (!careers.isEmpty())
        s.careersDir = QDir(careers).absolutePath();
    s.updateUrl = pick(given.updateUrl, "SALTMERE_UPDATE_URL");
    const QString codePage = pick(given.codePage, "SALTMERE_CODEPAGE");
    s.codePage = codePage.isEmpty() ? QStringLiteral("GBK") : codePage;
    // A code page that cannot hold a profile file is told before anything is read.
    s.opened = CodePage::byName(s.codePage);
    if (!s.opened) {
        *error = unknownCodePageText(s.codePage);
        return std::nullopt;
    }
    s.virtualStore = VirtualStoreFolders::find();
    return s;
}

std::optional<CodePage> Settings::profileCodePage() const
{
    if (opened && opened->name() == codePage)
        return opened;
    return CodePage::byName(codePage);
}

namespace {
// One entry per game folder: a player with two installations (two Wine
// prefixes, say) has two careers folders. The folder's path is the key,
// encoded, since "/" and "\" are separators of the configuration's keys.
QString careersKey(const QString &gameDir)
{
    return QStringLiteral("careersDirs/") +
           QString::fromLatin1(QUrl::toPercentEncoding(QDir::cleanPath(QDir(gameDir).absolutePath())));
}

QSettings userConfiguration() { return QSettings(QStringLiteral("Saltmere"), QStringLiteral("saltmere-edit")); }
} // namespace

QString Settings::rememberedCareersFolder(const QString &gameDir)
{
    return userConfiguration().value(careersKey(gameDir)).toString();
}

void Settings::rememberCareersFolder(const QString &gameDir, const QString &careersFolder)
{
    QSettings settings = userConfiguration();
    if (careersFolder.isEmpty())
        settings.remove(careersKey(gameDir));
    else
        settings.setValue(careersKey(gameDir), QDir::cleanPath(QDir(careersFolder).absolutePath()));
}
