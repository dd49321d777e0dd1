#include "commandline.h"

#include "cli/command.h"
#include "cli/help.h"
#include "cli/parser.h"
#include "cli/registry.h"
#include "host/arguments.h"

#include <QFileInfo>

namespace {
Settings::Given given(const QMap<QString, QString> &options)
{
    return Settings::Given{options.value(QStringLiteral("game-dir")), options.value(QStringLiteral("careers-dir")),
                           options.value(QStringLiteral("update-url")), options.value(QStringLiteral("codepage"))};
}

// A word that names neither a command nor a folder, nor looks like a path.
bool strayWord(const QString &a)
{
    return !a.startsWith(u'-') && !a.contains(u'/') && !a.contains(u'\\') && !QFileInfo(a).isDir();
}

int runCommand(const Command &c, const QStringList &arguments)
{
    const Parsed p = parse(c, arguments.mid(2));
    if (p.error)
        return usageError(c.name, p.error->text);
    if (p.help) {
        printText(stdout, Help::of(c));
        return 0;
    }
    Call call;
    call.command = c.name;
    call.words = p.words;
    call.arguments = p.arguments;
    call.options = p.options;
    call.commandLine = arguments.mid(1);
    QString error;
    const auto settings = Settings::resolve(given(p.options), &error);
    if (!settings)
        return usageError(c.name, error);
    call.settings = *settings;
    return p.choice->run(call);
}
} // namespace

namespace CommandLine {

bool isCommand(const QStringList &arguments) { return arguments.size() > 1 && Registry::find(arguments[1]); }

std::optional<Settings> windowSettings(const QStringList &arguments, QString *error, QString *print)
{
    const QStringList args = arguments.mid(1);
    if (!args.isEmpty() && strayWord(args[0]) && !Registry::find(args[0])) {
        *error = QStringLiteral("未知的命令：%1").arg(args[0]);
        return std::nullopt;
    }
    const Parsed p = parse(Registry::window(), args);
    if (p.error && p.error->kind != UsageError::Kind::ExtraArguments) {
        *error = p.error->text;
        return std::nullopt;
    }
    if ((p.help || p.options.contains(QStringLiteral("version"))) && !p.arguments.isEmpty()) {
        *error = QStringLiteral("多余的参数：%1").arg(p.arguments.join(u' '));
        return std::nullopt;
    }
    if (print && (p.help || p.options.contains(QStringLiteral("version")))) {
        *print = p.help ? Help::full() : QStringLiteral("saltmere-edit %1\n").arg(QStringLiteral(SALTMERE_VERSION));
        return std::nullopt;
    }
    // One folder alone is the game folder ("open with", a shortcut); any
    // other argument is a mistake to be told, not ignored.
    if (p.arguments.size() > 1 || (!p.arguments.isEmpty() && p.options.contains(QStringLiteral("game-dir")))) {
        *error = QStringLiteral("多余的参数：%1").arg(p.arguments.join(u' '));
        return std::nullopt;
    }
    Settings::Given g = given(p.options);
    if (!p.arguments.isEmpty()) {
        g.gameDir = p.arguments.first();
        if (!QFileInfo(g.gameDir).isDir()) {
            *error = QStringLiteral("不是文件夹：%1").arg(g.gameDir);
            return std::nullopt;
        }
    }
    return Settings::resolve(g, error);
}

Outcome run(const QStringList &arguments)
{
    const Command *c = arguments.size() > 1 ? Registry::find(arguments[1]) : nullptr;
    if (!untakenArguments().isEmpty()) {
        useParentConsole();
        return Outcome{std::nullopt,
                       usageError(c ? c->name : QString(),
                                  QStringLiteral("参数不是 UTF-8 文本，不能当作文件名或值使用（可能是 GBK 等其他编码的名字）：%1")
                                      .arg(untakenArguments().join(u' ')))};
    }
    if (c) {
        // No application object: Qt would take arguments such as
        // "-qmljsdebugger=…" for itself, and a key or value may look like one.
        useParentConsole();
        return Outcome{std::nullopt, runCommand(*c, arguments)};
    }
    // Without a display: --help, --version and a mistake answer on a
    // terminal or in a script with none.
    QString error, text;
    auto settings = windowSettings(arguments, &error, &text);
    if (settings)
        return Outcome{settings, 0};
    useParentConsole();
    if (!text.isEmpty()) {
        printText(stdout, text);
        return Outcome{std::nullopt, 0};
    }
    return Outcome{std::nullopt, usageError(QString(), error)};
}

} // namespace CommandLine
