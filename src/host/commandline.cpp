/*
 * Reads the program's arguments and decides between a script command and the window. run() refuses
 * arguments that are no text, then hands a known command to runCommand(), which parses, resolves
 * the settings and calls the verb's function; the rest goes to windowSettings(), whose result
 * either opens the window or ends the program with a message. Both ways use the same parse() on
 * entries of one table, CommandLine::commands(). The help texts are made from that table too, so a
 * command added there is parsed and described without more code.
 */
#include "commandline.h"

#include "host/arguments.h"
#include "host/command.h"
#include "host/commands.h"
#include "host/inicli.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>

namespace {
const char description[] = "Saltmere Edit：修改游戏的配置文件和生涯存档。";
const char exitStatus[] = "退出状态：0 完成；1 无法读取或修改文件（什么也没有改）；2 用法错误；\n"
                          "          3 文件已经修改，但磁盘没有确认已写入。\n";

// The window as a command with an empty name. Its one verb has no words and a null function, so it
// may be parsed and described but not passed to runCommand(); find() skips empty names for this
// reason.
Command window()
{
    Command c;
    c.verbs = {Verb{{}, {QStringLiteral("[GAME-DIR]")}, QString(), nullptr}};
    c.options = {
        Options::help(),
        {QStringLiteral("version"), QString(), QStringLiteral("显示版本。"), u'v'},
        Options::gameDir(),
        Options::careersDir(),
        {QStringLiteral("update-url"), QStringLiteral("URL"),
         QStringLiteral("“更新与问题提交”页面的地址（环境变量 SALTMERE_UPDATE_URL）。")},
        Options::codePage(),
    };
    // QApplication's own options, taken by it before the window opens.
    for (const char *name : {"platform", "platformpluginpath", "platformtheme", "plugin", "display", "style",
                             "stylesheet", "qwindowgeometry", "qwindowtitle", "qwindowicon", "session", "geometry",
                             "title", "icon", "fontengine", "dialogs"})
        c.options << Option{QString::fromLatin1(name), QStringLiteral("value"), QString(), QChar(), true};
    // Hidden like the ones above: readOptions() accepts them and optionRows() leaves them out of
    // the help. These two take no value; listed with one, they would swallow the argument after
    // them, such as the game folder.
    for (const char *name : {"widgetcount", "reverse"})
        c.options << Option{QString::fromLatin1(name), QString(), QString(), QChar(), true};
    return c;
}

// The pointer leads into the static list of commands(), so it stays valid until the program ends.
const Command *find(const QString &name)
{
    for (const Command &c : CommandLine::commands())
        if (!c.name.isEmpty() && c.name == name)
            return &c;
    return nullptr;
}

QString optionName(const Option &o)
{
    QString name = QStringLiteral("--") + o.name;
    if (!o.shortName.isNull())
        name = QStringLiteral("-%1, ").arg(o.shortName) + name;
    return o.value.isEmpty() ? name : name + u' ' + o.value;
}

// A description's pieces, each kept whole on a line: a word of Latin
// letters (a name, a path) or one Chinese character; and whether a space
// stands before it.
struct Piece {
    QString text;
    bool spaced;
    qsizetype width; // in a terminal's columns: two for a Chinese character
};

// A new piece starts at a wide character, after a space, and after a piece whose width differs
// from its length, which is how a wide character (width 2, length 1) is recognised. "改a bc" gives
// 改, then a, then bc with spaced set. Several spaces in a row count as one.
QList<Piece> pieces(const QString &text)
{
    QList<Piece> out;
    bool space = false;
    for (const QChar c : text) {
        const bool wide = c.unicode() >= 0x2E80;
        if (c == u' ') {
            space = true;
        } else if (wide || out.isEmpty() || space || out.back().width != out.back().text.size() ||
                   out.back().text.isEmpty()) {
            out.append({QString(c), space, wide ? 2 : 1});
            space = false;
        } else {
            out.back().text += c;
            ++out.back().width;
        }
    }
    return out;
}

// Rows of a name and its description, the descriptions in one column and
// wrapped to the width of a terminal.
QString table(const QList<std::pair<QString, QString>> &rows)
{
    const qsizetype column = 26, width = 100;
    // Never at the start of a line.
    const QString closing = QStringLiteral("，。；：、）”");
    QString out;
    for (const auto &[name, text] : rows) {
        QString line = QStringLiteral("  ") + name;
        if (text.isEmpty()) {
            out += line + u'\n';
            continue;
        }
        // A name of 22 characters still shares its line with the description (2 + 22 = 24, then
        // two blanks up to 26); from 23 on it gets a line of its own.
        if (line.size() >= column - 1) {
            out += line + u'\n';
            line.clear();
        }
        line = line.leftJustified(column);
        qsizetype used = column;
        bool first = true;
        for (const Piece &piece : pieces(text)) {
            const qsizetype gap = piece.spaced && !first ? 1 : 0;
            // With 98 columns used, a spaced word of two needs 98 + 1 + 2 = 101 and wraps. A
            // closing mark stays even past the width.
            if (!first && used + gap + piece.width > width && !closing.contains(piece.text)) {
                out += line + u'\n';
                line = QString(column, u' ');
                used = column;
                first = true;
            }
            // first is asked again because a wrap may have set it: the gap is then dropped, or the
            // new line would start one column too far right.
            if (gap && !first) {
                line += u' ';
                ++used;
            }
            line += piece.text;
            used += piece.width;
            first = false;
        }
        out += line + u'\n';
    }
    return out;
}

QString describe(const Option &o)
{
    return QString(o.description)
        .replace(QStringLiteral("%DOCUMENTS%"),
                 QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
}

QList<std::pair<QString, QString>> optionRows(const Command &c)
{
    QList<std::pair<QString, QString>> rows;
    for (const Option &o : c.options)
        if (!o.hidden)
            rows.append({optionName(o), describe(o)});
    return rows;
}

QList<std::pair<QString, QString>> verbRows(const Command &c)
{
    QList<std::pair<QString, QString>> rows;
    for (const Verb &v : c.verbs)
        rows.append({(c.name + u' ' + v.synopsis()).trimmed(), v.description});
    return rows;
}

QString commandHelp(const Command &c)
{
    QString out;
    for (const Verb &v : c.verbs)
        out += (out.isEmpty() ? QStringLiteral("用法：") : QStringLiteral("      ")) + QStringLiteral("saltmere-edit ") +
               (c.name + u' ' + v.synopsis()).trimmed() + QStringLiteral(" [选项]\n");
    out += u'\n' + table(verbRows(c));
    if (!c.options.isEmpty())
        out += QStringLiteral("\n选项（-- 之后的都不是选项）：\n") + table(optionRows(c));
    if (!c.notes.isEmpty())
        out += u'\n' + table(c.notes);
    return out + u'\n' + QString::fromUtf8(exitStatus);
}

QString fullHelp()
{
    const Command &w = CommandLine::commands().first();
    QString out = QStringLiteral("用法：saltmere-edit [选项] [GAME-DIR]\n"
                                 "      saltmere-edit COMMAND ... [选项]\n\n") +
                  QString::fromUtf8(description) + QStringLiteral("\n\n选项：\n") + table(optionRows(w)) +
                  QStringLiteral("\n参数：\n") +
                  table({{QStringLiteral("GAME-DIR"), QStringLiteral("游戏目录，文件管理器的“打开方式”或快捷方式这样传入。")}}) +
                  QStringLiteral("\n给脚本用的命令（saltmere-edit COMMAND --help 只看一个命令）：\n");
    QList<std::pair<QString, QString>> notes;
    for (const Command &c : CommandLine::commands()) {
        if (c.name.isEmpty())
            continue;
        out += table(verbRows(c));
        QStringList options;
        for (const Option &o : c.options)
            if (!o.hidden && o.name != QLatin1String("help"))
                options << optionName(o);
        out += table({{QString(), QStringLiteral("选项：") + options.join(QStringLiteral(", "))}});
        notes += c.notes;
    }
    return out + u'\n' + table(notes) + u'\n' + QString::fromUtf8(exitStatus);
}

// The command line of one command, read against its verbs and options.
struct Parsed {
    QStringList words, arguments;
    QMap<QString, QString> options;
    // Points into the command's own list of verbs. It stays null when help was asked for or no
    // verb matched, so both cases must be dealt with before it is used.
    const Verb *verb = nullptr;
    bool help = false;
    QString error; // a usage error, in the player's words
};

// Read here, not by Qt's parser: a key, a value or a career's name may look
// like an option, and "--" ends the options.
std::optional<QString> readOptions(const Command &c, const QStringList &args, Parsed *p, QStringList *positional)
{
    bool options = true;
    qsizetype verbWords = 0;
    // The longest verb decides where free text begins: with one verb word, an unknown "-x" counts
    // as text once two positional arguments, the word and one more, have been read.
    for (const Verb &v : c.verbs)
        verbWords = qMax(verbWords, v.words.size());
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // A negative number is a value ("-5"), not an option.
        const bool dashed = a.size() > 1 && a[0] == u'-' && !a[1].isDigit() && a[1] != u'.';
        if (!options || !dashed) {
            *positional << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            options = false;
            continue;
        }
        const bool twoDashes = a.startsWith(QLatin1String("--"));
        const QString body = a.mid(twoDashes ? 2 : 1);
        const qsizetype equals = body.indexOf(u'=');
        const QString name = equals < 0 ? body : body.left(equals);
        const Option *option = nullptr;
        // A long name may follow one dash as well as two ("-platform"), a short name just one.
        // Short options cannot be joined: "-hv" is looked up as a name of its own.
        for (const Option &o : c.options)
            if (o.name == name || (!twoDashes && name.size() == 1 && o.shortName == name[0]))
                option = &o;
        // Among free-text arguments only the options that take a value are
        // read ("--codepage NAME"): a value such as "-h" or "-x" is stored.
        if (c.textArguments && positional->size() > verbWords && (!option || option->value.isEmpty())) {
            *positional << a;
            continue;
        }
        if (!option)
            return QStringLiteral("未知的选项：%1").arg(equals < 0 ? a : a.left(a.indexOf(u'=')));
        QString value;
        if (option->value.isEmpty()) {
            if (equals >= 0)
                return QStringLiteral("选项 --%1 不带值：%2").arg(option->name, a);
        } else if (equals >= 0) {
            value = body.mid(equals + 1);
        } else if (++i < args.size()) {
            // The next argument is the value whatever it looks like, even with a dash in front. i
            // has already moved on to it, so the loop does not read it again.
            value = args[i];
        } else {
            return QStringLiteral("缺少参数：--%1 %2").arg(option->name, option->value);
        }
        // An empty value ("--game-dir=", a variable that was not set) would
        // fall back to the environment or the working folder: a mistake to
        // tell, not a folder to write in.
        if (!option->value.isEmpty() && value.isEmpty())
            return QStringLiteral("选项 --%1 的值不能为空").arg(option->name);
        const QStringList choices = option->choices();
        if (!choices.isEmpty() && !choices.contains(value))
            return QStringLiteral("--%1 只能是 %2：%3").arg(option->name, choices.join(QStringLiteral("、")), value);
        if (option->name == QLatin1String("help"))
            p->help = true;
        // An option without a value is stored with an empty text, so callers must ask contains()
        // for it. Given twice, the last one counts.
        p->options.insert(option->name, value);
    }
    return std::nullopt;
}

Parsed parse(const Command &c, const QStringList &args)
{
    Parsed p;
    QStringList positional;
    if (const auto error = readOptions(c, args, &p, &positional)) {
        p.error = *error;
        return p;
    }
    // Help is answered before the verb is looked up, so "backups --help" works without the words
    // that backups needs.
    if (p.help) {
        p.arguments = positional; // the window's help takes none
        return p;
    }
    // The verb's words, one after the other, among the forms still possible.
    QList<const Verb *> candidates;
    for (const Verb &v : c.verbs)
        candidates << &v;
    // One round for each word position. With "replace armour raise BOAT", round 0 offers armour,
    // speed and torpedo and keeps the form that takes BOAT, round 1 takes raise, and round 2 finds
    // no more words and stops. BOAT is left in positional for the arguments.
    for (qsizetype slot = 0;; ++slot) {
        QStringList choices;
        bool complete = false;
        for (const Verb *v : candidates) {
            if (v->words.size() > slot)
                choices += v->words[slot];
            else
                complete = true;
        }
        if (choices.isEmpty() || (complete && positional.isEmpty()))
            break;
        if (positional.isEmpty()) {
            choices.removeDuplicates();
            p.error = QStringLiteral("缺少参数：%1").arg(choices.join(u'|'));
            return p;
        }
        const QString word = positional.takeFirst();
        p.words << word;
        QList<const Verb *> matching;
        for (const Verb *v : candidates)
            if (v->words.size() > slot && v->words[slot].contains(word))
                matching << v;
        if (matching.isEmpty()) {
            p.error = QStringLiteral("未知的命令：%1").arg((QStringList{c.name} + p.words).join(u' '));
            return p;
        }
        candidates = matching;
    }
    // A word that matches nothing has returned above, so there is a first candidate as long as the
    // command has a verb.
    p.verb = candidates.first();
    const QStringList &names = p.verb->arguments;
    qsizetype required = 0;
    // A name in brackets may be left out: RUN and [FILE...] need one argument, CAREER and RECORD
    // two. When RECORD is missing, positional.size() is 1 and names[1] is the name told.
    for (const QString &n : names)
        required += n.startsWith(u'[') ? 0 : 1;
    // "ID... FILE": a name that repeats takes what the names after it leave.
    const bool repeats =
        std::any_of(names.begin(), names.end(), [](const QString &n) { return n.contains(QLatin1String("...")); });
    if (positional.size() < required) {
        p.error = QStringLiteral("缺少参数：%1").arg(names[positional.size()]);
    } else if (!repeats && positional.size() > names.size()) {
        // windowSettings() recognises this error by its first words, so the two texts must change
        // together. The arguments are stored below in spite of the error, since they are still
        // needed there.
        p.error = QStringLiteral("多余的参数：%1").arg(positional.mid(names.size()).join(u' '));
    }
    p.arguments = positional;
    return p;
}

Settings::Given given(const QMap<QString, QString> &options)
{
    // An option that was not given comes out as an empty text, which is why a given one may not be
    // empty.
    return Settings::Given{options.value(QStringLiteral("game-dir")), options.value(QStringLiteral("careers-dir")),
                           options.value(QStringLiteral("update-url")), options.value(QStringLiteral("codepage"))};
}

// A word that names neither a command nor a folder, nor looks like a path.
bool strayWord(const QString &a)
{
    // "fatige" is a stray word, while "./fatige" is taken as a path and gets the answer that it is
    // no folder. A plain name passes when such a folder exists.
    return !a.startsWith(u'-') && !a.contains(u'/') && !a.contains(u'\\') && !QFileInfo(a).isDir();
}

int usageError(const QString &command, const QString &text)
{
    const QString who = command.isEmpty() ? QStringLiteral("saltmere-edit") : QStringLiteral("saltmere-edit ") + command;
    printText(stderr, QStringLiteral("%1: %2\n请运行 %1 --help 查看用法\n").arg(who, text));
    return 2;
}

int runCommand(const Command &c, const QStringList &arguments)
{
    // arguments holds the program at 0 and the command's name at 1, so the parsing starts at 2.
    const Parsed p = parse(c, arguments.mid(2));
    if (!p.error.isEmpty())
        return usageError(c.name, p.error);
    if (p.help) {
        printText(stdout, commandHelp(c));
        return 0;
    }
    Call call;
    call.command = c.name;
    call.words = p.words;
    call.arguments = p.arguments;
    call.options = p.options;
    call.commandLine = arguments.mid(1);
    QString error;
    // The settings come after the help, so --help answers even when they cannot be resolved.
    const auto settings = Settings::resolve(given(p.options), &error);
    if (!settings)
        return usageError(c.name, error);
    call.settings = *settings;
    return p.verb->run(call);
}
} // namespace

namespace CommandLine {

const QList<Command> &commands()
{
    static const QList<Command> all = [] {
        // The window has to stay first, since windowSettings() and fullHelp() take it by its
        // position. The list is built once, on the first call.
        QList<Command> list{window()};
        list += actionCommands();
        list << iniCommand();
        return list;
    }();
    return all;
}

bool isCommand(const QStringList &arguments) { return arguments.size() > 1 && find(arguments[1]); }

// Returns nothing in two cases that the caller tells apart by what was set: *print holds the
// answer to --help or --version, *error a mistake. With a null print those two options are passed
// over and the settings are resolved as usual.
std::optional<Settings> windowSettings(const QStringList &arguments, QString *error, QString *print)
{
    const QStringList args = arguments.mid(1);
    if (!args.isEmpty() && strayWord(args[0]) && !find(args[0])) {
        *error = QStringLiteral("未知的命令：%1").arg(args[0]);
        return std::nullopt;
    }
    const Parsed p = parse(commands().first(), args);
    // Too many arguments are let through here, because the check further down names them all and
    // not just those after the first.
    if (!p.error.isEmpty() && !p.error.startsWith(QStringLiteral("多余的参数"))) {
        *error = p.error;
        return std::nullopt;
    }
    // With --help, parse() returns before it counts the arguments, so the ones that are too many
    // have to be caught here.
    if ((p.help || p.options.contains(QStringLiteral("version"))) && !p.arguments.isEmpty()) {
        *error = QStringLiteral("多余的参数：%1").arg(p.arguments.join(u' '));
        return std::nullopt;
    }
    if (print && (p.help || p.options.contains(QStringLiteral("version")))) {
        *print = p.help ? fullHelp() : QStringLiteral("saltmere-edit %1\n").arg(QStringLiteral(SALTMERE_VERSION));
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
        // The argument and --game-dir cannot both be there by now, so this overwrites no folder
        // that was given.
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
    if (!untakenArguments().isEmpty()) {
        useParentConsole();
        const Command *c = isCommand(arguments) ? find(arguments[1]) : nullptr;
        return Outcome{std::nullopt,
                       usageError(c ? c->name : QString(),
                                  QStringLiteral("参数不是 UTF-8 文本，不能当作文件名或值使用（可能是 GBK 等其他编码的名字）：%1")
                                      .arg(untakenArguments().join(u' ')))};
    }
    if (const Command *c = isCommand(arguments) ? find(arguments[1]) : nullptr) {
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

QString help(const QString &command)
{
    const Command *c = find(command);
    return c ? commandHelp(*c) : fullHelp();
}

} // namespace CommandLine
