#include "cli/action.h"
#include "cli/command.h"

#include "actions/gameedit.h"
#include "host/gamefolder.h"
#include "host/gameplace.h"
#include "storage/gamepaths.h"
#include "storage/journal.h"
#include "profile/codepage.h"
#include "profile/profilesession.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {
// What a script asks of a key: its value, or (with a value) to set it.
struct KeyRequest {
    QString section, key;
    std::optional<QString> value;
};

QString describe(const Error &error, const char *what)
{
    return QStringLiteral("%1 %2：%3").arg(QString::fromUtf8(what), QDir::toNativeSeparators(error.file), reasonText(error));
}

// Whether `path` (resolved) lies below `folder`, both as the system resolves
// them: a game reached through a link is the same game.
bool below(const QString &path, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    QString root = Journal::resolvedFolder(folder);
    if (!root.endsWith(u'/'))
        root += u'/';
    return path.startsWith(root, Journal::pathCase);
}

// The game whose folder or careers folder holds `path` (a file's path as
// resolved): the nearest folder above it that holds a game, else the game
// the settings name (a game folder: no other folder's journals are read)
// when `path` is in its careers folder. Nothing for any other file.
std::optional<Settings> gameOf(const Settings &settings, const QString &path, bool *inCareers)
{
    for (QString folder = QFileInfo(path).path();;) {
        if (GameFolder::holdsGame(folder)) {
            Settings s = settings;
            s.gameDir = folder;
            *inCareers = false;
            return s;
        }
        const QString up = QFileInfo(folder).path();
        if (up == folder)
            break;
        folder = up;
    }
    if (!GameFolder::holdsGame(settings.gameDir))
        return std::nullopt;
    if (below(path, gamePlace(settings).careersFolder)) {
        *inCareers = true;
        return settings;
    }
    return std::nullopt;
}

// A file of a game or its careers: the session of every command (the game's
// lock, its recovery only, a backup before the change, its history).
int runInGame(const Call &call, const Settings &game, bool inCareers, const QString &file, const KeyRequest &request)
{
    Call inGame = call;
    inGame.settings = game;
    return inGameSession(inGame, !inCareers, [&](GameEdit &edit, const auto &finish) {
        if (!request.value) {
            const QString value = edit.get(request.section, request.key, file);
            if (edit.failed())
                return 1;
            const QByteArray out = value.toUtf8() + '\n';
            std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
            return 0;
        }
        edit.describe(QStringLiteral("修改 %1 的 [%2] %3").arg(QDir::toNativeSeparators(file), request.section, request.key));
        return finish(edit.set(request.section, request.key, *request.value, file), QStringLiteral("修改成功"));
    });
}

// Any other file: edited atomically, alone. No game's journal is read or
// carried out, no game's lock taken.
int runAlone(const Call &call, const QString &file, const KeyRequest &request)
{
    const auto codePage = call.settings.profileCodePage();
    ProfileSession session(QDir::currentPath(), *codePage, programFolders());
    // A missing file, section or key is an empty value; a file that is there
    // and cannot be read is an error.
    if (auto readable = session.readable(file); readable.failed()) {
        call.error(describe(readable.error(), "无法读取文件"));
        return 1;
    }
    if (!request.value) {
        const QByteArray value = session.get(request.section, request.key, file).toUtf8() + '\n';
        std::fwrite(value.constData(), 1, size_t(value.size()), stdout);
        return 0;
    }
    Result<void> changed = session.set(request.section, request.key, *request.value, file);
    if (changed.ok())
        changed = session.commit();
    if (changed.failed() && changed.error().unconfirmed()) {
        call.error(QStringLiteral("已修改，但无法确认已写入磁盘：%1：%2")
                       .arg(QDir::toNativeSeparators(changed.error().file), reasonText(changed.error())));
        return 3;
    }
    if (changed.failed()) {
        call.error(describe(changed.error(), "无法修改文件"));
        return 1;
    }
    call.done(QStringLiteral("修改成功"));
    return 0;
}

int run(const Call &call, const KeyRequest &request)
{
    const QString file = GamePaths::resolve(QDir::currentPath(), call.arguments[0]);
    const QFileInfo info(file);
    const QString resolved = Journal::resolvedFolder(info.path()) + u'/' + info.fileName();
    bool inCareers = false;
    if (const auto game = gameOf(call.settings, resolved, &inCareers))
        return runInGame(call, *game, inCareers, file, request);
    return runAlone(call, file, request);
}

int get(const Call &call) { return run(call, {call.arguments[1], call.arguments[2], std::nullopt}); }

int set(const Call &call) { return run(call, {call.arguments[1], call.arguments[2], call.arguments[3]}); }
} // namespace

// `ini get FILE SECTION KEY` and `ini set FILE SECTION KEY VALUE`, with
// --codepage NAME: the editor's profile engine for scripts, on a file below
// the working folder.
Command iniCommand()
{
    const QString file = QStringLiteral("FILE"), section = QStringLiteral("SECTION"), key = QStringLiteral("KEY");
    return {
        {{{{{"get"}, get}}, {file, section, key}, QStringLiteral("一个键的值（没有这个键时为空）")},
         {{{{"set"}, set}}, {file, section, key, QStringLiteral("VALUE")},
          QStringLiteral("修改一个键，没有时添加，文件的其他字节保持不变")}},
        {Options::help(), Options::codePage(), Options::evenIfRunning()},
        {{QStringLiteral("get"), QStringLiteral("输出 UTF-8 的值；文件、节或键不存在时输出一个空行。")}},
        true};
}
