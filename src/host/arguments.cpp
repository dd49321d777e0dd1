#include "arguments.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#endif

namespace {
QStringList &untaken()
{
    static QStringList list;
    return list;
}

// Bytes as they can be shown: what is not printable ASCII as \xHH.
QString escaped(const QByteArray &raw)
{
    QString out;
    for (const char c : raw) {
        const uchar u = uchar(c);
        out += u >= 0x20 && u < 0x7F ? QString(QChar(u)) : QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
    }
    return out;
}
} // namespace

const QStringList &untakenArguments() { return untaken(); }

QStringList commandLineArguments(int argc, char **argv)
{
    QStringList out;
    untaken().clear();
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
    for (int i = 0; i < argc; ++i) {
        // Names are bytes here, and Qt reads and writes them as UTF-8: bytes
        // of another encoding (a GBK name) would become replacement
        // characters, and a file of that other name would be written.
        const QByteArray raw(argv[i]);
        const QString text = QString::fromLocal8Bit(raw);
        if (i > 0 && text.toLocal8Bit() != raw)
            untaken() << escaped(raw);
        out << text;
    }
    return out;
}

void useParentConsole()
{
#ifdef _WIN32
    // Output is UTF-8 bytes with "\n" line ends, as on Linux: a script reads
    // the same whichever system ran the command.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // Redirected output (a pipe, a file) is there already; only a console
    // must be found and opened.
    const auto missing = [](DWORD which) {
        const HANDLE h = GetStdHandle(which);
        return h == nullptr || h == INVALID_HANDLE_VALUE;
    };
    if ((missing(STD_OUTPUT_HANDLE) || missing(STD_ERROR_HANDLE)) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (missing(STD_OUTPUT_HANDLE) || _fileno(stdout) < 0)
            freopen("CONOUT$", "w", stdout);
        if (missing(STD_ERROR_HANDLE) || _fileno(stderr) < 0)
            freopen("CONOUT$", "w", stderr);
    }
#endif
}

QString windowsCommandLine(const QStringList &arguments)
{
    // As CommandLineToArgvW and the C runtime split it again: quotes around
    // each argument, a quote inside escaped, and backslashes doubled where
    // they come before a quote.
    QStringList quoted;
    for (const QString &argument : arguments) {
        QString out = QStringLiteral("\"");
        qsizetype backslashes = 0;
        for (const QChar c : argument) {
            if (c == u'\\') {
                ++backslashes;
                continue;
            }
            out += QString(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
            backslashes = 0;
            out += c;
        }
        out += QString(backslashes * 2, u'\\') + u'"';
        quoted << out;
    }
    return quoted.join(u' ');
}
