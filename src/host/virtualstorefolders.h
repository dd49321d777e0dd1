#pragma once

#include "storage/virtualstore.h"

#include <QString>
#include <QStringList>

// This user's VirtualStore, as Windows keeps it, and what the player is told
// about the game's files found there.
namespace VirtualStoreFolders {

// On Windows: <LocalAppData>\VirtualStore (the known folder, else the
// LOCALAPPDATA variable) with the folders Windows redirects into it (Program
// Files, Program Files (x86), Windows, ProgramData). Empty when there is no
// such folder, and always elsewhere: Wine and Linux redirect nothing.
VirtualStore find();

// The copies in `store` of the game's files, as found on disk.
QStringList copies(const VirtualStore &store, const QString &gameDir);

// What the player is told once at start when the game reads copies: the
// VirtualStore folder and each file, in lines; empty when there are none.
QStringList notice(const VirtualStore &store, const QString &gameDir);

} // namespace VirtualStoreFolders
