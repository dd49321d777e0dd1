#include "cli/command.h"

// The window's command line: its options and the game folder a file
// manager or a shortcut passes. No handler: the window opens instead.
Command windowCommand()
{
    Command c;
    c.verbs = {Verb{{{{}, nullptr}}, {QStringLiteral("[GAME-DIR]")}, QString()}};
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
    for (const char *name : {"widgetcount", "reverse"})
        c.options << Option{QString::fromLatin1(name), QString(), QString(), QChar(), true};
    return c;
}
