/*
 * Turns a nonzero code from StorageFaults into a refused call, and bare system codes into read
 * errors.
 */
#include "sysfile.h"
#include "sysfile_p.h"

namespace SysFile {

namespace Detail {
bool refused(StorageFaults::Call call, const QString &path, int *code)
{
    const int injected = StorageFaults::check(call, path);
    // Without a fault `*code` keeps its value; `code` may be null.
    if (injected && code)
        *code = injected;
    return injected != 0;
}

// `file` stays empty, since only the code is known here.
Error unread(int code) { return Error::of(Error::Kind::Read, QString(), Error::Cause::System, code); }
} // namespace Detail

} // namespace SysFile
