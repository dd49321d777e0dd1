#include "registry.h"

#include <QStringView>

#include <iterator>
#include <optional>

// Each defined in its own file, without its name: the table below gives it.
Command windowCommand();
Command fatigueCommand();
Command crewCommand();
Command replaceCommand();
Command restoreDefaultCommand();
Command backupsCommand();
Command changesCommand();
Command historyCommand();
Command iniCommand();

namespace {
struct Entry {
    QStringView name;
    Command (*make)();
};

// The names are read here without making anything: most runs are a window's
// start, which needs none of the commands' verbs, texts and handlers.
constexpr Entry entries[] = {
    {u"", windowCommand},
    {u"fatigue", fatigueCommand},
    {u"crew", crewCommand},
    {u"replace", replaceCommand},
    {u"restore-default", restoreDefaultCommand},
    {u"backups", backupsCommand},
    {u"changes", changesCommand},
    {u"history", historyCommand},
    {u"ini", iniCommand},
};
constexpr size_t count = std::size(entries);

const Command &made(size_t i)
{
    // In place, never moved: what find() returned stays valid.
    static std::optional<Command> kept[count];
    if (!kept[i]) {
        kept[i] = entries[i].make();
        kept[i]->name = entries[i].name.toString();
    }
    return *kept[i];
}
} // namespace

namespace Registry {

const QList<const Command *> &commands()
{
    static const QList<const Command *> all = [] {
        QList<const Command *> list;
        for (size_t i = 0; i < count; ++i)
            list << &made(i);
        return list;
    }();
    return all;
}

const Command &window() { return made(0); }

const Command *find(const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    for (size_t i = 0; i < count; ++i)
        if (entries[i].name == name)
            return &made(i);
    return nullptr;
}

} // namespace Registry
