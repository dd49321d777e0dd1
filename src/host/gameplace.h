#pragma once

#include "actions/gamesession.h"
#include "host/settings.h"
#include "storage/folders.h"

// The program's own folders (journals, locks, backups): SALTMERE_DATA_DIR
// when set, else Saltmere/saltmere-edit in the user's data location. Read
// here, once for a run, and handed down.
StorageFolders programFolders();

// The game the settings name, as this machine has it: its careers folder
// (--careers-dir, the one chosen in the window, or the documents folder's),
// the VirtualStore, the program's folders. What a GameSession opens.
GamePlace gamePlace(const Settings &settings);
