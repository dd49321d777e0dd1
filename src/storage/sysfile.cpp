/*
 * Turns a failed look() into Kind::Unknown for probe(), and builds the Read and Write errors that
 * carry a system or test hook code.
 */
#include "sysfile.h"
#include "sysfile_p.h"

namespace SysFile {

Kind probe(const QString &path)
{
    const Result<Kind> kind = look(path);
    return kind ? *kind : Kind::Unknown;
}

namespace Detail {
Error readFailure(const QString &path, int code)
{
    return Error::of(Error::Kind::Read, path, Error::Cause::System, code);
}

Error writeFailure(const QString &path, int code)
{
    return Error::of(Error::Kind::Write, path, Error::Cause::System, code);
}
} // namespace Detail

} // namespace SysFile
