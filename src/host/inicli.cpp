#include "inicli.h"

#include "host/recovery.h"
#include "host/settings.h"
#include "storage/gamepaths.h"
#include "profile/codepage.h"
#include "profile/profilesession.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {
void printErr(const QString &text) { std::fprintf(stderr, "saltmere-edit ini: %s\n", text.toUtf8().constData()); }

QString describe(const Error &error, const char *what)
{
    return QStringLiteral("%1 %2：%3").arg(QString::fromUtf8(what), QDir::toNativeSeparators(error.file), error.reason);
}

const char usage[] = "usage: saltmere-edit ini get [--codepage NAME] [--] FILE SECTION KEY\n"
                     "       saltmere-edit ini set [--codepage NAME] [--] FILE SECTION KEY VALUE\n";
} // namespace

int runIniCommand(const QStringList &arguments)
{
    // Parsed here, not by Qt: a key or value may look like an option, and
    // "--" ends the options.
    QStringList args;
    QString codePageName;
    bool options = true;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (options && a == QLatin1String("--")) {
            options = false;
        } else if (options && a == QLatin1String("--codepage")) {
            if (++i == arguments.size()) {
                std::fputs(usage, stderr);
                return 2;
            }
            codePageName = arguments[i];
        } else if (options && a.startsWith(QLatin1String("--codepage="))) {
            codePageName = a.mid(11);
        } else {
            args << a;
        }
    }
    const bool get = args.size() == 4 && args[0] == QLatin1String("get");
    const bool set = args.size() == 5 && args[0] == QLatin1String("set");
    if (!get && !set) {
        std::fputs(usage, stderr);
        return 2;
    }
    codePageName = Settings::codePageName(codePageName);
    const auto codePage = CodePage::byName(codePageName);
    if (!codePage) {
        printErr(QStringLiteral("不认识或不能用于配置文件的代码页：%1").arg(codePageName));
        return 2;
    }
    const StorageFolders folders = programFolders();
    for (const QString &problem :
         recoverInterruptedChangesIn(folders, QFileInfo(GamePaths::resolve(QDir::currentPath(), args[1])).path()))
        printErr(problem);
    ProfileSession session(QDir::currentPath(), *codePage, folders);
    // A missing file, section or key is an empty value; a file that is there
    // and cannot be read is an error.
    if (auto readable = session.readable(args[1]); readable.failed()) {
        printErr(describe(readable.error(), "无法读取文件"));
        return 1;
    }
    if (get) {
        const QByteArray value = session.get(args[2], args[3], args[1]).toUtf8() + '\n';
        std::fwrite(value.constData(), 1, size_t(value.size()), stdout);
        return 0;
    }
    Result<void> changed = session.set(args[2], args[3], args[4], args[1]);
    if (changed.ok())
        changed = session.commit();
    if (changed.failed() && changed.error().unconfirmed()) {
        printErr(QStringLiteral("已修改，但无法确认已写入磁盘：%1：%2")
                     .arg(QDir::toNativeSeparators(changed.error().file), changed.error().reason));
        return 3;
    }
    if (changed.failed()) {
        printErr(describe(changed.error(), "无法修改文件"));
        return 1;
    }
    return 0;
}
