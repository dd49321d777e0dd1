/*
 * Reads or changes one key of a profile file for scripts. Both forms share one function, which
 * first finishes interrupted changes in the file's folder, then opens a session on the working
 * folder and checks that the file can be read. A change is made in the session and reaches the
 * disk with the commit; the exit status tells the script how far it got.
 */
#include "inicli.h"

#include "host/recovery.h"
#include "storage/gamepaths.h"
#include "profile/codepage.h"
#include "profile/profilesession.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {
QString describe(const Error &error, const char *what)
{
    return QStringLiteral("%1 %2：%3").arg(QString::fromUtf8(what), QDir::toNativeSeparators(error.file), error.reason);
}

int run(const Call &call)
{
    const QStringList &args = call.arguments;
    const bool get = call.words[0] == QLatin1String("get");
    // Dereferenced below without a test, so the settings must carry a name that Settings::resolve
    // accepted.
    const auto codePage = CodePage::byName(call.settings.codePage);
    const StorageFolders folders = programFolders();
    // Before the session reads anything, so that it does not see a half-finished change. For
    // data/cfg/basic.cfg the folder is data/cfg below the working folder. Problems are reported
    // but do not stop the command.
    for (const QString &problem :
         recoverInterruptedChangesIn(folders, QFileInfo(GamePaths::resolve(QDir::currentPath(), args[0])).path()))
        call.error(problem);
    ProfileSession session(QDir::currentPath(), *codePage, folders);
    // A missing file, section or key is an empty value; a file that is there
    // and cannot be read is an error.
    if (auto readable = session.readable(args[0]); readable.failed()) {
        call.error(describe(readable.error(), "无法读取文件"));
        return 1;
    }
    if (get) {
        const QByteArray value = session.get(args[1], args[2], args[0]).toUtf8() + '\n';
        std::fwrite(value.constData(), 1, size_t(value.size()), stdout);
        return 0;
    }
    // The command line names the file first, the session takes it last.
    Result<void> changed = session.set(args[1], args[2], args[3], args[0]);
    if (changed.ok())
        changed = session.commit();
    // Tested before the general failure, because an unconfirmed commit also counts as failed.
    // Status 3 tells a script that the file was changed, where 1 means it was not.
    if (changed.failed() && changed.error().unconfirmed()) {
        call.error(QStringLiteral("已修改，但无法确认已写入磁盘：%1：%2")
                       .arg(QDir::toNativeSeparators(changed.error().file), changed.error().reason));
        return 3;
    }
    if (changed.failed()) {
        call.error(describe(changed.error(), "无法修改文件"));
        return 1;
    }
    call.done(QStringLiteral("修改成功"));
    return 0;
}
} // namespace

Command iniCommand()
{
    const QString file = QStringLiteral("FILE"), section = QStringLiteral("SECTION"), key = QStringLiteral("KEY");
    return {QStringLiteral("ini"),
            {{{{"get"}}, {file, section, key}, QStringLiteral("一个键的值（没有这个键时为空）"), run},
             {{{"set"}}, {file, section, key, QStringLiteral("VALUE")},
              QStringLiteral("修改一个键，没有时添加，文件的其他字节保持不变"), run}},
            {Options::help(), Options::codePage()},
            {{QStringLiteral("ini get"), QStringLiteral("输出 UTF-8 的值；文件、节或键不存在时输出一个空行。")}},
            true};
}
