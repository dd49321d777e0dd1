#include "arguments.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

QStringList commandLineArguments(int argc, char **argv)
{
    QStringList out;
#ifdef _WIN32
    int n = 0;
    if (wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &n)) {
        for (int i = 0; i < n; ++i)
            out << QString::fromWCharArray(wide[i]);
        LocalFree(wide);
        if (n == argc)
            return out;
        out.clear();
    }
#endif
    for (int i = 0; i < argc; ++i)
        out << QString::fromLocal8Bit(argv[i]);
    return out;
}
