/*
 * Puts together the folders a session works on, all derived from the settings and one environment
 * variable.
 */
#include "gameplace.h"

#include "host/documents.h"

#include <QDir>
#include <QStandardPaths>

StorageFolders programFolders()
{
    const QString given = qEnvironmentVariable("SALTMERE_DATA_DIR");
    // A relative SALTMERE_DATA_DIR is taken from the working folder; an empty one counts as unset.
    if (!given.isEmpty())
        return StorageFolders(QDir::cleanPath(QDir(given).absolutePath()));
    return StorageFolders(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                          QStringLiteral("/Saltmere/saltmere-edit"));
}

GamePlace gamePlace(const Settings &settings)
{
    return {settings.gameDir, Documents::careersFolder(settings.gameDir, settings.careersDir), settings.virtualStore,
            programFolders()};
}
