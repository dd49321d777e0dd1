#pragma once

// What the two platforms' halves of SysFile share.

#include "faults.h"
#include "result.h"

#include <QString>

namespace SysFile::Detail {

// The test hook's answer for a call, kept in `*code` when it fails the call.
bool refused(StorageFaults::Call call, const QString &path, int *code);
// A read that failed with the system's `code`.
Error unread(int code);

} // namespace SysFile::Detail
