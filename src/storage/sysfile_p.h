#pragma once

// What the two platforms' halves of SysFile share.

#include "faults.h"
#include "result.h"

#include <QString>

namespace SysFile::Detail {

// A read of `path` (empty: the caller knows the file) that failed with the
// system's `code`, or with the test hook's.
Error readFailure(const QString &path, int code);
// A change on the disk at `path` that failed with that code.
Error writeFailure(const QString &path, int code);

} // namespace SysFile::Detail
