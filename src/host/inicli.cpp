#include "inicli.h"

#include "profile/codepage.h"
#include "profile/profilesession.h"

#include <QDir>

#include <cstdio>

namespace {
void printErr(const QString &text) { std::fprintf(stderr, "saltmere-edit ini: %s\n", text.toUtf8().constData()); }

const char usage[] = "usage: saltmere-edit ini get FILE SECTION KEY [--codepage NAME]\n"
                     "       saltmere-edit ini set FILE SECTION KEY VALUE [--codepage NAME]\n";
} // namespace

int runIniCommand(const QStringList &arguments)
{
    QStringList args;
    QString codePageName = qEnvironmentVariable("SALTMERE_CODEPAGE");
    if (codePageName.isEmpty())
        codePageName = QStringLiteral("GBK");
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--codepage") && i + 1 < arguments.size())
            codePageName = arguments[++i];
        else if (arguments[i].startsWith(QLatin1String("--codepage=")))
            codePageName = arguments[i].mid(11);
        else
            args << arguments[i];
    }
    const bool get = args.size() == 4 && args[0] == QLatin1String("get");
    const bool set = args.size() == 5 && args[0] == QLatin1String("set");
    if (!get && !set) {
        std::fputs(usage, stderr);
        return 2;
    }
    const auto codePage = CodePage::byName(codePageName);
    if (!codePage) {
        printErr(QStringLiteral("unknown code page %1").arg(codePageName));
        return 2;
    }
    ProfileSession session(QDir::currentPath(), *codePage);
    if (get) {
        const QString value = session.get(args[2], args[3], args[1]);
        std::fprintf(stdout, "%s\n", value.toUtf8().constData());
        return 0;
    }
    auto error = session.set(args[2], args[3], args[4], args[1]);
    if (!error)
        error = session.commit();
    if (error) {
        printErr(QStringLiteral("无法修改文件 %1：%2").arg(QDir::toNativeSeparators(error->file), error->reason));
        return 1;
    }
    return 0;
}
