/*
 * Prints messages and builds the texts and shared options that describe a command line. Errors go
 * to stderr and done to stdout, both through printText, which flushes; a usage error from a
 * handler goes through the same function as one from the parser and yields 2. A verb's words are
 * gathered place by place from its choices, and its synopsis is made from them.
 */
#include "command.h"

#include <cstdio>

void printText(std::FILE *to, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    // At once, also into a pipe: Windows's C library keeps what fwrite gives
    // a pipe until its buffer fills or the program ends, and a script (or the
    // writer this one waits for) must read "等它完成" while it waits.
    std::fflush(to);
}

int usageError(const QString &command, const QString &text)
{
    // arg(who, text) fills its places in one pass, so a %1 typed by the user within the text stays
    // as it is.
    const QString who = command.isEmpty() ? QStringLiteral("saltmere-edit") : QStringLiteral("saltmere-edit ") + command;
    printText(stderr, QStringLiteral("%1: %2\n请运行 %1 --help 查看用法\n").arg(who, text));
    return 2;
}

void Call::error(const QString &text) const
{
    printText(stderr, QStringLiteral("saltmere-edit %1: %2\n").arg(command, text));
}

int Call::usageError(const QString &text) const { return ::usageError(command, text); }

void Call::done(const QString &text) const { printText(stdout, text + u'\n'); }

QList<QStringList> Verb::words() const
{
    // The choices off, on and status give one place holding all three, shown as off|on|status. i
    // grows by one, so a single append is enough to make place i exist, and a word shared by
    // several choices is kept once.
    QList<QStringList> places;
    for (const Choice &c : choices) {
        for (qsizetype i = 0; i < c.words.size(); ++i) {
            if (places.size() <= i)
                places.append(QStringList());
            if (!places[i].contains(c.words[i]))
                places[i] << c.words[i];
        }
    }
    return places;
}

QString Verb::synopsis() const
{
    QStringList parts;
    for (const QStringList &place : words())
        parts << place.join(u'|');
    return (parts + arguments).join(u' ');
}

namespace Options {
Option help() { return {QStringLiteral("help"), QString(), QStringLiteral("显示这份帮助。"), u'h'}; }

Option gameDir()
{
    return {QStringLiteral("game-dir"), QStringLiteral("DIR"),
            QStringLiteral("游戏目录（默认：当前目录；环境变量 SALTMERE_GAME_DIR）。")};
}

Option careersDir()
{
    return {QStringLiteral("careers-dir"), QStringLiteral("DIR"),
            QStringLiteral("存档文件夹（环境变量 SALTMERE_CAREERS_DIR；默认：“文档”文件夹 %DOCUMENTS% 里的 "
                           "Saltmere/data/cfg/Careers；游戏在 Wine 前缀里时，是该前缀的“文档”文件夹里的；游戏在 Steam "
                           "库的 steamapps/common 里时，是该库存有存档的 Proton 前缀的 "
                           "steamapps/compatdata/*/pfx/drive_c/users/steamuser/Documents 里的）。")};
}

Option codePage()
{
    return {QStringLiteral("codepage"), QStringLiteral("NAME"),
            QStringLiteral("配置文件的代码页（默认 GBK；环境变量 SALTMERE_CODEPAGE）。")};
}

Option evenIfRunning()
{
    return {QStringLiteral("even-if-running"), QString(),
            QStringLiteral("游戏正在运行时也修改存档（游戏保存时会覆盖这些修改）")};
}

QList<Option> onGame() { return {help(), gameDir(), careersDir(), codePage()}; }
} // namespace Options
