/*
 * Tries the candidate folders in order, testing for the basic configuration file, and keeps one
 * folder in the user's QSettings between starts. The search itself stores nothing; that takes a
 * separate call to remember().
 */
#include "gamefolder.h"

#include "actions/gamefiles.h"
#include "storage/gamepaths.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
const QString key = QStringLiteral("gameDir");

QSettings userConfiguration() { return QSettings(QStringLiteral("Saltmere"), QStringLiteral("saltmere-edit")); }
} // namespace

namespace GameFolder {

bool holdsGame(const QString &dir) { return !dir.isEmpty() && GamePaths::fileExists(dir, GameFiles::basicCfg); }

QString find(const Settings &settings, const std::function<QString()> &remembered,
             const std::function<QString()> &choose)
{
    // A given folder is returned even when it holds no game, so the later sources never override
    // it.
    if (settings.gameDirGiven || holdsGame(settings.gameDir))
        return settings.gameDir;
    if (const QString last = remembered(); holdsGame(last))
        return QDir(last).absolutePath();
    const QString chosen = choose ? choose() : QString();
    // After a cancelled or wrong choice the result is a folder without the game.
    return holdsGame(chosen) ? QDir(chosen).absolutePath() : settings.gameDir;
}

QString remembered() { return userConfiguration().value(key).toString(); }

void remember(const QString &dir)
{
    // Written only when it changes: most starts need no write at all.
    QSettings settings = userConfiguration();
    // A relative path would point elsewhere once the working folder differs.
    const QString absolute = QDir(dir).absolutePath();
    if (settings.value(key).toString() != absolute)
        settings.setValue(key, absolute);
}

} // namespace GameFolder
