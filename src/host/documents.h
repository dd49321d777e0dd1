#pragma once

#include <QString>
#include <QStringList>

namespace Documents {
// The player's documents folder as the game sees it. On Linux, a game inside
// a Wine prefix (a path through "drive_c") keeps its documents in that
// prefix; a game in a Steam library (steamapps/common) in the library's
// Proton prefix that holds its careers. Empty when there is none.
QString documentsFolder(const QString &gameDir);
// The Proton prefixes a game in a Steam library may keep its documents in
// (the library's steamapps/compatdata); empty for any other game folder.
QString steamPrefixes(const QString &gameDir);

// The careers folder, absolute and with "/" separators like any other folder:
// --careers-dir, or the one the player chose in the window for this game
// folder, or the documents folder followed by Saltmere/data/cfg/Careers.
// Empty when there is none.
QString careersFolder(const QString &gameDir, const QString &careersDir);

// The careers folder inside a documents folder, as the game names it.
QString careersInDocuments(const QString &documents);

// The career folders: plain, visible sub-folders, no files or links.
QStringList listCareers(const QString &careersFolder);
} // namespace Documents
