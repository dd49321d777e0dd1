#include "sysfile.h"
#include "sysfile_p.h"

namespace SysFile {

namespace Detail {
bool refused(StorageFaults::Call call, const QString &path, int *code)
{
    const int injected = StorageFaults::check(call, path);
    if (injected && code)
        *code = injected;
    return injected != 0;
}
} // namespace Detail

namespace {
// In the player's words; the system's own text (in its language, often
// English) only for a code the table does not know, in brackets after the
// number.
QString describe(int code, bool reading)
{
    if (const char *words = Detail::known(code, reading))
        return QString::fromUtf8(words);
    return QStringLiteral("系统错误 %1（%2）").arg(code).arg(Detail::systemText(code));
}
} // namespace

QString reason(int code) { return describe(code, false); }
QString readReason(int code) { return describe(code, true); }

} // namespace SysFile
