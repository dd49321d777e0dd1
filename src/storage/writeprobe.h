#pragma once

#include <QString>

// Whether the editor may write in a folder, found without changing anything
// the player can see: before the first save, not at it.
namespace WriteProbe {

enum class Refusal {
    None,
    Missing,            // the folder is not there
    ReadOnlyMark,       // no write permission at all: the player's read-only mark
    NoPermission,       // this user may not write there
    NeedsAdministrator, // Windows: only an administrator may write there
    ReadOnlyFileSystem, // the disk or file system takes no writes
    Other,              // `code` says it
};

struct Answer {
    Refusal refusal = Refusal::None;
    int code = 0; // errno, or GetLastError() on Windows
};

Answer folder(const QString &path);

} // namespace WriteProbe
