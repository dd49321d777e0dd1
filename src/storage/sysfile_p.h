#pragma once

// What the two platforms' halves of SysFile share.

#include "faults.h"

#include <QString>

namespace SysFile::Detail {

// The test hook's answer for a call, kept in `*code` when it fails the call.
bool refused(StorageFaults::Call call, const QString &path, int *code);
// The player's words for an error code, or nullptr for a code without them.
const char *known(int code, bool reading);
// The system's own text for a code, in its language (often English).
QString systemText(int code);

} // namespace SysFile::Detail
