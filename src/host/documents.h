#pragma once

#include <QString>
#include <QStringList>

namespace Documents {
// The player's documents folder as the game sees it. On Linux, a game inside
// a Wine or Proton prefix (a path through "drive_c") keeps its documents in
// that prefix. Empty when there is none.
QString documentsFolder(const QString &gameDir);

// The careers folder, ending with a separator: --careers-dir, or the documents
// folder followed by Saltmere\data\cfg\Careers. Empty when there is none.
QString careersFolder(const QString &gameDir, const QString &careersDir);

// The career folders: plain, visible sub-folders, no files or links.
QStringList listCareers(const QString &careersFolder);
} // namespace Documents
