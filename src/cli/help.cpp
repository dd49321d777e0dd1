/*
 * Builds the help text from the Command objects: of() for one command, full() for the window and
 * every named command. The row functions turn options, verbs and notes into pairs of name and
 * description, and table() lays these out in two columns, wrapping with the pieces that pieces()
 * cuts. Nothing is printed here; both functions return the whole text.
 */
#include "help.h"

#include "cli/command.h"
#include "cli/registry.h"

#include <QDir>
#include <QStandardPaths>

namespace {
const char description[] = "Saltmere Edit：修改游戏的配置文件和生涯存档。";
const char exitStatus[] = "退出状态：0 完成；1 无法读取或修改文件（什么也没有改）；2 用法错误；\n"
                          "          3 文件已经修改，但磁盘没有确认已写入。\n";

// Gives the option as it is typed, with the short form first if there is one: "-h, --help" for a
// switch, "--mode 0|1" for an option with a value.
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

// Goes through the text once and either starts a piece or extends the last one. "用 ID 起" gives
// three pieces, each two columns wide, the second and third marked as spaced.
QList<Piece> pieces(const QString &text)
{
    QList<Piece> out;
    bool space = false;
    for (const QChar c : text) {
        const bool wide = c.unicode() >= 0x2E80;
        if (c == u' ') {
            // Spaces are not stored: several in a row become one flag on the next piece, and those
            // at the end vanish.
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
        // Keeps at least two spaces between name and description. A name of 22 characters makes a
        // line of 24, padded to 26; one of 23 makes 25 and gets a line to itself, with the
        // description starting below it.
        if (line.size() >= column - 1) {
            out += line + u'\n';
            line.clear();
        }
        line = line.leftJustified(column);
        qsizetype used = column;
        bool first = true;
        for (const Piece &piece : pieces(text)) {
            const qsizetype gap = piece.spaced && !first ? 1 : 0;
            // Wraps before a piece that would pass column 100: at 99 used, a wide character would
            // end at 101. A closing mark stays on the line even so, which may then run slightly
            // over the width.
            if (!first && used + gap + piece.width > width && !closing.contains(piece.text)) {
                out += line + u'\n';
                line = QString(column, u' ');
                used = column;
                first = true;
            }
            // The gap was worked out before a possible wrap, so `first` is asked again; otherwise
            // a continued line would begin one column too far right.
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
    // Works on a copy, because replace() changes the string it is called on and the option is
    // const.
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
    // trimmed() removes the joining space when the command's name or the synopsis is empty.
    for (const Verb &v : c.verbs)
        rows.append({(c.name + u' ' + v.synopsis()).trimmed(), v.description});
    return rows;
}

QList<std::pair<QString, QString>> noteRows(const Command &c)
{
    QList<std::pair<QString, QString>> rows;
    for (const auto &[heading, text] : c.notes)
        rows.append({c.name + u' ' + heading, text});
    return rows;
}

} // namespace

namespace Help {

QString of(const Command &c)
{
    QString out;
    // Only the first form carries the label; the others are indented by six spaces, the columns
    // its three wide characters take.
    for (const Verb &v : c.verbs)
        out += (out.isEmpty() ? QStringLiteral("用法：") : QStringLiteral("      ")) + QStringLiteral("saltmere-edit ") +
               (c.name + u' ' + v.synopsis()).trimmed() + QStringLiteral(" [选项]\n");
    out += u'\n' + table(verbRows(c));
    if (!c.options.isEmpty())
        out += QStringLiteral("\n选项（-- 之后的都不是选项）：\n") + table(optionRows(c));
    if (!c.notes.isEmpty())
        out += u'\n' + table(noteRows(c));
    return out + u'\n' + QString::fromUtf8(exitStatus);
}

QString full()
{
    const Command &w = Registry::window();
    QString out = QStringLiteral("用法：saltmere-edit [选项] [GAME-DIR]\n"
                                 "      saltmere-edit COMMAND ... [选项]\n\n") +
                  QString::fromUtf8(description) + QStringLiteral("\n\n选项：\n") + table(optionRows(w)) +
                  QStringLiteral("\n参数：\n") +
                  table({{QStringLiteral("GAME-DIR"), QStringLiteral("游戏目录，文件管理器的“打开方式”或快捷方式这样传入。")}}) +
                  QStringLiteral("\n给脚本用的命令（saltmere-edit COMMAND --help 只看一个命令）：\n");
    // Held back until the loop is done, so the notes of all commands follow together after the
    // last command.
    QList<std::pair<QString, QString>> notes;
    for (const Command *c : Registry::commands()) {
        if (c->name.isEmpty())
            continue;
        out += table(verbRows(*c));
        QStringList options;
        for (const Option &o : c->options)
            if (!o.hidden && o.name != QLatin1String("help"))
                options << optionName(o);
        // With an empty name the row has only padding on the left, which puts the option list in
        // the description column under the command's forms.
        out += table({{QString(), QStringLiteral("选项：") + options.join(QStringLiteral(", "))}});
        notes += noteRows(*c);
    }
    return out + u'\n' + table(notes) + u'\n' + QString::fromUtf8(exitStatus);
}

} // namespace Help
