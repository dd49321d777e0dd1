#pragma once

#include <QString>

// A way for tests to make any file call fail, or to end the process just
// before it, without anything in the shipped write path reading the
// environment: a test installs a hook, the program never does.
namespace StorageFaults {

enum class Call {
    Open,       // a file opened, for reading or as a new file
    Write,      // bytes written to a new file
    Sync,       // a file's bytes flushed to the disk
    Rename,     // a file renamed over another
    Remove,     // a file removed
    FolderSync, // a folder's entries flushed to the disk
    MakeFolder, // a folder made
    Lock,       // a lock taken on a file
    Read,       // bytes read from an open file
};

// Asked before every such call: 0 lets it go on, anything else is the error
// code (errno, or GetLastError() on Windows) it fails with. It may also end
// the process itself.
using Hook = int (*)(Call call, const QString &path);

void setHook(Hook hook);

// The hook's answer for one call; 0 when none is installed.
int check(Call call, const QString &path);

} // namespace StorageFaults
