#include "commands.h"

#include "actions/backups.h"
#include "actions/changelist.h"
#include "actions/basecfg.h"
#include "actions/career.h"
#include "actions/gameedit.h"
#include "actions/replacements.h"
#include "host/documents.h"
#include "host/gamefolder.h"
#include "host/recovery.h"
#include "host/settings.h"
#include "host/virtualstorefolders.h"
#include "profile/codepage.h"

#include <QDir>

#include <algorithm>
#include <cstdio>

namespace {
const char usageText[] =
    "usage: saltmere-edit fatigue off|on|status              crew fatigue off, back to the default, or which\n"
    "       saltmere-edit crew invincible|restore CAREER RECORD [--mode 0|1]\n"
    "                                                       the crew of a career's record: invincible, or as\n"
    "                                                       it was before (RECORD: 1 for the first line of the\n"
    "                                                       career's list; --mode 0 after a patrol, the default,\n"
    "                                                       1 before the next one)\n"
    "       saltmere-edit replace armour|speed raise|restore BOAT\n"
    "                                                       a boat type's hull or speed file from the packs\n"
    "                                                       (BOAT: IIA IID VIIB VIIC IXB IXC IXD2 XXI)\n"
    "       saltmere-edit replace torpedo raise|restore     the torpedo files from the packs\n"
    "       saltmere-edit restore-default                   the default basic.cfg from bakset.dat\n"
    "       saltmere-edit backups list [RUN]                the runs that kept files before changing them\n"
    "                                                       (newest first), or the files RUN kept\n"
    "       saltmere-edit backups restore RUN [FILE...]     puts RUN's files back (or only those named as\n"
    "                                                       the list shows them) as one change\n"
    "       saltmere-edit backups diff RUN [FILE...]        what RUN changed, against the files as they are\n"
    "                                                       now (or only in those named as the list shows them)\n"
    "options: --game-dir DIR (default: SALTMERE_GAME_DIR, else the working folder),\n"
    "         --careers-dir DIR (default: SALTMERE_CAREERS_DIR, else the documents folder's),\n"
    "         --codepage NAME (default GBK); -- ends the options.\n"
    "backups list RUN: one line a file, its label, its size or \"absent\", and a third field \"unreachable\"\n"
    "         when it cannot be put back here (no careers folder, a path that leads elsewhere).\n"
    "backups diff RUN: one line a change, tab-separated: area, file, section, key, old, new. A whole file\n"
    "         (replaced, new, deleted) has no section and key, and its sizes or \"absent\" as old and new;\n"
    "         an added key has no old value, a removed one no new. A tab, a backslash and a line break in a\n"
    "         field are written \\t, \\\\ and \\n (\\r for a carriage return).\n"
    "exit status: 0 done, 1 the files could not be read or changed (nothing changed), 2 usage,\n"
    "             3 the files changed but the disk did not confirm it.\n";

void printErr(const QString &command, const QString &text)
{
    std::fprintf(stderr, "saltmere-edit %s: %s\n", command.toUtf8().constData(), text.toUtf8().constData());
}

int usage()
{
    std::fputs(usageText, stderr);
    return 2;
}

struct Options {
    QStringList words;
    QString gameDir, careersDir, codePage;
    GameFiles::Career::Mode mode = GameFiles::Career::Mode::AfterPatrol;
    bool help = false;
};

// Parsed here, not by Qt: a career's name may look like an option, and "--"
// ends the options.
std::optional<Options> parse(const QStringList &arguments)
{
    Options o;
    bool options = true;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        auto value = [&](const char *name, QString *out) {
            const QString option = QLatin1String(name);
            if (a == option) {
                if (++i == arguments.size())
                    return false;
                *out = arguments[i];
                return true;
            }
            *out = a.mid(option.size() + 1);
            return true;
        };
        auto is = [&](const char *name) {
            const QString option = QLatin1String(name);
            return a == option || a.startsWith(option + u'=');
        };
        bool ok = true;
        if (!options || !a.startsWith(QLatin1String("-")) || a == QLatin1String("-")) {
            o.words << a;
        } else if (a == QLatin1String("--")) {
            options = false;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.help = true;
        } else if (is("--game-dir")) {
            ok = value("--game-dir", &o.gameDir);
        } else if (is("--careers-dir")) {
            ok = value("--careers-dir", &o.careersDir);
        } else if (is("--codepage")) {
            ok = value("--codepage", &o.codePage);
        } else if (is("--mode")) {
            QString mode;
            ok = value("--mode", &mode) && (mode == QLatin1String("0") || mode == QLatin1String("1"));
            o.mode = GameFiles::Career::modeAt(mode.toInt()).value_or(GameFiles::Career::Mode::AfterPatrol);
        } else {
            ok = false;
        }
        if (!ok)
            return std::nullopt;
    }
    return o;
}
} // namespace

namespace {
// A field of a line: no tab, line break or backslash of its own.
QByteArray field(const QString &text)
{
    QByteArray out;
    const QByteArray bytes = text.toUtf8();
    out.reserve(bytes.size());
    for (const char c : bytes) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// `backups diff`: the change list, a line a change. A file that cannot be
// compared is named on the error output, and the exit status says so.
// The files of a run that the labels name (as `backups list RUN` prints
// them), every file for no label; nothing, told, when one names none.
std::optional<QList<BackupStore::Entry>> filesNamed(const QString &command, const BackupStore::Run &run,
                                                    const QStringList &labels)
{
    if (labels.isEmpty())
        return run.files;
    QList<BackupStore::Entry> files;
    for (const QString &label : labels) {
        const auto it = std::find_if(run.files.begin(), run.files.end(),
                                     [&](const BackupStore::Entry &e) { return e.label() == label; });
        if (it == run.files.end()) {
            printErr(command, QStringLiteral("这次备份里没有 %1").arg(label));
            return std::nullopt;
        }
        files << *it;
    }
    return files;
}

int printChanges(const QString &command, const BackupStore &store, const BackupStore::Run &run,
                 const QString &gameDir, const CodePage &codePage)
{
    using Kind = ChangeList::Change::Kind;
    bool failed = false;
    QByteArray out;
    for (const ChangeList::FileChanges &file : ChangeList::forRun(store, run, gameDir, codePage)) {
        const QString label = file.entry.label();
        if (!file.error.isEmpty()) {
            printErr(command, QStringLiteral("无法比较 %1：%2").arg(label, file.error));
            failed = true;
            continue;
        }
        if (file.changedSince && !file.changes.isEmpty())
            printErr(command, QStringLiteral("%1 在这次修改之后又被修改过，列出的是与它现在的差别").arg(label));
        for (const ChangeList::Change &c : file.changes) {
            const bool whole = c.kind == Kind::NewFile || c.kind == Kind::DeletedFile || c.kind == Kind::Replaced;
            QString before = c.before, after = c.after;
            if (c.kind == Kind::NewFile)
                before = QStringLiteral("absent");
            if (c.kind == Kind::DeletedFile)
                after = QStringLiteral("absent");
            out += field(areaName(file.entry.area)) + '\t' + field(file.entry.relative) + '\t' +
                   (whole ? QByteArray() : field(c.section)) + '\t' + (whole ? QByteArray() : field(c.key)) + '\t' +
                   field(before) + '\t' + field(after) + '\n';
        }
    }
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return failed ? 1 : 0;
}
} // namespace

bool isActionCommand(const QString &name)
{
    return name == QLatin1String("fatigue") || name == QLatin1String("crew") || name == QLatin1String("replace") ||
           name == QLatin1String("restore-default") || name == QLatin1String("backups");
}

QString actionCommandsUsage() { return QString::fromUtf8(usageText); }

int runActionCommand(const QStringList &arguments)
{
    const QString command = arguments.value(0);
    const auto o = parse(arguments.mid(1));
    if (!o)
        return usage();
    if (o->help) {
        std::fputs(usageText, stdout);
        return 0;
    }
    const QStringList &w = o->words;
    const QString codePageName = Settings::codePageName(o->codePage);
    const auto codePage = CodePage::byName(codePageName);
    if (!codePage) {
        printErr(command, QStringLiteral("不认识或不能用于配置文件的代码页：%1").arg(codePageName));
        return 2;
    }
    QString gameDir = o->gameDir.isEmpty() ? qEnvironmentVariable("SALTMERE_GAME_DIR") : o->gameDir;
    gameDir = QDir(gameDir.isEmpty() ? QDir::currentPath() : gameDir).absolutePath();
    if (command != QLatin1String("crew") && !GameFolder::holdsGame(gameDir)) {
        printErr(command, QStringLiteral("%1 不是游戏目录：里面没有 data/cfg/basic.cfg")
                              .arg(QDir::toNativeSeparators(gameDir)));
        return 1;
    }
    const QString careersDir = o->careersDir.isEmpty() ? qEnvironmentVariable("SALTMERE_CAREERS_DIR") : o->careersDir;
    const QString careersFolder = Documents::careersFolder(gameDir, careersDir);
    const StorageFolders folders = programFolders();
    const VirtualStore virtualStore = VirtualStoreFolders::find();
    if (const QStringList notice = VirtualStoreFolders::notice(virtualStore, gameDir); !notice.isEmpty())
        printErr(command, notice.join(u' '));
    // Told when another writer makes this one wait, in the recovery or in the change.
    const auto waiting = [&](const QString &folder, const std::optional<GameLock::Holder> &holder) {
        printErr(command, QStringLiteral("另一个修改器正在修改 %1，等它完成……%2")
                              .arg(QDir::toNativeSeparators(folder),
                                   holder ? QStringLiteral("（%1）").arg(holder->describe()) : QString()));
    };
    std::optional<GameLock::Refusal> busy;
    for (const QString &problem : recoverInterruptedChanges(folders, gameDir, careersFolder, virtualStore, &busy, waiting))
        printErr(command, problem);
    if (busy) {
        printErr(command, failureMessage(lockRefused(*busy), QStringLiteral(" ")));
        return 1;
    }
    GameEdit edit{ProfileSession(gameDir, *codePage, folders, virtualStore)};
    BackupStore backups(gameDir, careersFolder, folders.backups());
    backups.setVirtualStore(virtualStore);
    edit.setBackups(&backups);
    bool changedAnyway = false;
    edit.onFailure = [&](const Error &failure) {
        changedAnyway = changedAnyway || failure.unconfirmed();
        printErr(command, failureMessage(failure, QStringLiteral(" ")));
    };
    edit.lockFolders({gameDir, careersFolder}, arguments.join(u' ')); // the program's name is written beside it
    edit.onWait = waiting;

    bool done = false;
    if (command == QLatin1String("fatigue") && w.size() == 1) {
        if (w[0] == QLatin1String("off")) {
            done = FatigueSwitch::switchOff(edit);
        } else if (w[0] == QLatin1String("on")) {
            done = FatigueSwitch::restoreDefault(edit);
        } else if (w[0] == QLatin1String("status")) {
            const auto off = FatigueSwitch::isOff(edit);
            if (edit.failed())
                return 1;
            std::puts(!off ? "unknown" : *off ? "off" : "on");
            return 0;
        } else {
            return usage();
        }
    } else if (command == QLatin1String("crew") && w.size() == 3) {
        bool ok = false;
        const int record = w[2].toInt(&ok) - 1;
        if (!ok || record < 0 || (w[0] != QLatin1String("invincible") && w[0] != QLatin1String("restore")))
            return usage();
        // A career's name, nothing more: a path would lead out of the careers
        // folder, where no backup is kept.
        const QString &name = w[1];
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(u'/') ||
            name.contains(u'\\') || name.contains(u':')) {
            printErr(command, QStringLiteral("“%1”不是存档的名字：存档名不能为空，不能是 . 或 ..，也不能含有 /、\\ 或盘符")
                                  .arg(name));
            return usage();
        }
        const QString &folder = careersFolder;
        if (folder.isEmpty()) {
            printErr(command, QStringLiteral("找不到存档文件夹：请用 --careers-dir 指定"));
            return 1;
        }
        const QString career = folder + w[1];
        if (w[0] == QLatin1String("invincible")) {
            done = Crew::makeInvincible(edit, career, record, o->mode);
        } else {
            const Crew::Backup backup = Crew::backup(edit, career, record, o->mode);
            if (edit.failed())
                return 1;
            if (!backup.unusable.isEmpty()) {
                printErr(command, QStringLiteral("没有可用的船员备份 %1：%2")
                                      .arg(QDir::toNativeSeparators(backup.path), backup.unusable));
                return 1;
            }
            done = Crew::restore(edit, career, record, o->mode);
        }
    } else if (command == QLatin1String("replace") && (w.size() == 2 || w.size() == 3)) {
        using K = GameFiles::Packs::Kind;
        const bool raise = w[1] == QLatin1String("raise");
        if (!raise && w[1] != QLatin1String("restore"))
            return usage();
        std::optional<GameFiles::Boat> boat;
        K kind;
        if (w[0] == QLatin1String("torpedo") && w.size() == 2) {
            kind = raise ? K::TorpedoRaise : K::TorpedoRestore;
        } else if ((w[0] == QLatin1String("armour") || w[0] == QLatin1String("speed")) && w.size() == 3) {
            const bool armour = w[0] == QLatin1String("armour");
            kind = armour ? (raise ? K::ArmourRaise : K::ArmourRestore) : (raise ? K::SpeedRaise : K::SpeedRestore);
            const QStringList &boats = GameFiles::Packs::boatTypes();
            for (int i = 0; i < boats.size(); ++i)
                if (boats[i].compare(w[2], Qt::CaseInsensitive) == 0)
                    boat = GameFiles::Packs::boatAt(i);
            if (!boat)
                return usage();
        } else {
            return usage();
        }
        done = Replacements::apply(edit, kind, boat);
    } else if (command == QLatin1String("backups") && w.value(0) == QLatin1String("list") && w.size() <= 2) {
        if (w.size() == 1) {
            for (const BackupStore::Run &run : backups.runs())
                std::printf("%s\t%d\n", run.name.toUtf8().constData(), int(run.files.size()));
            return 0;
        }
        const auto run = backups.run(w[1]);
        if (!run) {
            printErr(command, run.error().reason);
            return 1;
        }
        // A third field marks a file that cannot be put back here.
        for (const BackupStore::Entry &e : run->files)
            std::printf("%s\t%s%s\n", e.label().toUtf8().constData(),
                        e.existed ? QByteArray::number(e.size).constData() : "absent",
                        e.unreachable.isEmpty() ? "" : "\tunreachable");
        return 0;
    } else if (command == QLatin1String("backups") && w.value(0) == QLatin1String("restore") && w.size() >= 2) {
        if (!edit.hold()) // the run is read under the lock too
            return 1;
        const auto run = backups.run(w[1]);
        if (!run) {
            printErr(command, run.error().reason);
            return 1;
        }
        const auto named = filesNamed(command, *run, w.mid(2));
        if (!named)
            return 1;
        const QList<BackupStore::Entry> &files = *named;
        done = Backups::restore(edit, backups, files);
        if (!done && std::any_of(files.begin(), files.end(), [](const BackupStore::Entry &e) {
                return e.area == BackupArea::Careers && !e.unreachable.isEmpty();
            }))
            printErr(command, QStringLiteral("找不到存档文件夹：请用 --careers-dir 指定"));
    } else if (command == QLatin1String("backups") && w.value(0) == QLatin1String("diff") && w.size() >= 2) {
        const auto run = backups.run(w[1]);
        if (!run) {
            printErr(command, run.error().reason);
            return 1;
        }
        BackupStore::Run chosen = *run;
        const auto named = filesNamed(command, *run, w.mid(2));
        if (!named)
            return 1;
        chosen.files = *named;
        return printChanges(command, backups, chosen, gameDir, *codePage);
    } else if (command == QLatin1String("restore-default") && w.isEmpty()) {
        done = FatigueSwitch::restoreDefaultBasicCfg(edit);
    } else {
        return usage();
    }
    if (done && edit.end())
        return 0;
    return changedAnyway ? 3 : 1;
}
