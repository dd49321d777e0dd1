// The backups: each action an entry that keeps what it replaced, restores
// that put back all or nothing, retention, the list, diff and restore
// commands, and what the backups folder may hold that is not to be trusted.
// Through the actions and through the real program. This program links no
// widgets.
#include "actions/basecfg.h"
#include "actions/career.h"
#include "actions/gameedit.h"
#include "actions/gamefiles.h"
#include "actions/replacements.h"
#include "actions/recovery.h"
#include "actions/restore.h"
#include "storage/gamelock.h"
#include "support/faulthook.h"
#include "support/gamefixture.h"

#include <QProcess>
#include <QtTest>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

using Fixtures::Run;
// Whether someone holds the lock of a lock file now, tried without waiting
// from a handle of its own (which the holder's lock keeps out, also in the
// holder's own process).
bool lockedNow(const QString &lockFile)
{
#ifdef _WIN32
    HANDLE h = CreateFileW(QDir::toNativeSeparators(lockFile).toStdWString().c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    OVERLAPPED at = {};
    at.OffsetHigh = 1; // the byte the game's lock covers
    const bool free = LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
    if (free)
        UnlockFileEx(h, 0, 1, 0, &at);
    CloseHandle(h);
    return !free;
#else
    const int fd = ::open(QFile::encodeName(lockFile).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return !free;
#endif
}

// Every file removed below one of `below`, and those removed while the
// game's lock file was free.
struct RemovalWatch {
    QStringList below;
    QString lockFile;
    QStringList removed, unlocked;
};

RemovalWatch &removalWatch()
{
    static RemovalWatch watch;
    return watch;
}

int watchRemovals(StorageFaults::Call call, const QString &path)
{
    RemovalWatch &w = removalWatch();
    if (call != StorageFaults::Call::Remove)
        return 0;
    for (const QString &folder : w.below) {
        if (path.startsWith(folder)) {
            w.removed << path;
            if (!lockedNow(w.lockFile))
                w.unlocked << path;
        }
    }
    return 0;
}
} // namespace

class TestBackups : public QObject, public GameFixture {
    Q_OBJECT
    QString backupRoot() const { return m_dir.filePath("backups"); }
    BackupStore store(const QDateTime &start = QDateTime::currentDateTime()) const
    {
        return BackupStore(game(), careers(), backupRoot(), start);
    }

    // A run of one change, the fatigue switched each time so that every run
    // keeps a file.
    void makeRun(BackupStore &backups, int n) const
    {
        GameEdit e = edit();
        e.setBackups(&backups);
        QVERIFY((n % 2 ? FatigueSwitch::restoreDefault(e) : FatigueSwitch::switchOff(e)).ok());
        QVERIFY(e.end().ok());
    }
    // A run as older versions kept them: a folder named by its time with a
    // plain copy of each file and its list; `header`: with the first line
    // that later ones wrote.
    QString oldRun(const QString &name, const QByteArray &bytes, bool header = true, qint64 owner = 0) const
    {
        const QString folder = commandStore().folder() + "/" + name;
        const QDateTime time = QDateTime::fromString(name.left(19), "yyyy-MM-dd HH-mm-ss");
        QByteArray list;
        if (header)
            list += "saltmere-run\t" + QByteArray::number(time.toMSecsSinceEpoch()) + "\t" +
                    (name.contains('(') ? name.section('(', 1).chopped(1).toLatin1() : QByteArray("1")) + "\t" +
                    QByteArray::number(owner) + "\n";
        list += "game\tdata%2FCfg%2Fbasic.cfg\t1\t0\t" + QByteArray::number(bytes.size()) + "\n";
        if (!Fixtures::writeFile(folder + "/game/data/Cfg/basic.cfg", bytes) ||
            !Fixtures::writeFile(folder + "/files.txt", list))
            return QString();
        return folder;
    }
    static QStringList names(const QList<BackupStore::Run> &runs)
    {
        QStringList out;
        for (const BackupStore::Run &r : runs)
            out << r.name;
        return out;
    }

private slots:
    void init() { QCOMPARE(makeGame(), QString()); }

    // Each action is an entry of its own that keeps the file as it was
    // before it: three clicks, three entries, each with its own before.
    void eachActionIsAnEntry()
    {
        const QString cfg = game() + "/data/Cfg/basic.cfg";
        BackupStore backups = store();
        QList<QByteArray> befores;
        for (int click = 0; click < 3; ++click) {
            befores.prepend(Fixtures::readFile(cfg));
            GameEdit e = edit();
            e.setBackups(&backups);
            QVERIFY((click % 2 ? FatigueSwitch::restoreDefault(e) : FatigueSwitch::switchOff(e)).ok());
            QVERIFY(e.end().ok());
            QCOMPARE(backups.lastEntry(), qint64(click + 1));
        }
        const QList<BackupStore::Run> runs = backups.runs();
        QCOMPARE(names(runs), (QStringList{"3", "2", "1"}));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(runs[i].files.size(), 1);
            QCOMPARE(runs[i].files[0].label(), QString("game:data/Cfg/basic.cfg"));
            QCOMPARE(backups.keptBytes(runs[i].files[0], BackupStore::Side::Before).value().value_or(std::nullopt),
                     std::optional<QByteArray>(befores[i]));
        }
        QCOMPARE(*backups.keptBytes(runs[0].files[0], BackupStore::Side::After), std::optional<QByteArray>(Fixtures::readFile(cfg)));
        QVERIFY(!backups.folder().startsWith(game()));
    }

    // A file the change made is restored as absent; the restore is one
    // change, and kept itself so that it can be taken back.
    void restoreOfAWholeRunAndItsUndo()
    {
        const QString dir = careers() + "/王海/";
        const QByteArray crew = Fixtures::readFile(dir + "Crew_Career_0.cfg");
        BackupStore backups = store(QDateTime::currentDateTime().addSecs(-60));
        {
            GameEdit e = edit();
            e.setBackups(&backups);
            QVERIFY(Crew::makeInvincible(e, careers() + "/王海", 0, Crew::Mode::AfterPatrol).ok());
            QVERIFY(e.end().ok());
        }
        const QByteArray invincible = Fixtures::readFile(dir + "Crew_Career_0.cfg");
        const BackupStore::Run run = backups.runs().value(0);
        QCOMPARE(run.files.size(), 2);
        {
            GameEdit e = edit();
            e.setBackups(&backups);
            QVERIFY(Backups::restore(e, backups, run.files).ok());
            QVERIFY(e.end().ok());
        }
        QCOMPARE(Fixtures::readFile(dir + "Crew_Career_0.cfg"), crew);
        QVERIFY(!QFileInfo::exists(dir + "Crew_Career_0.caa"));
        // The restore's own backup, newest first, takes it back.
        const QList<BackupStore::Run> runs = backups.runs();
        QCOMPARE(runs.size(), 2);
        GameEdit e = edit();
        e.setBackups(&backups);
        QVERIFY(Backups::restore(e, backups, runs[0].files).ok());
        QVERIFY(e.end().ok());
        QCOMPARE(Fixtures::readFile(dir + "Crew_Career_0.cfg"), invincible);
        QCOMPARE(Fixtures::readFile(dir + "Crew_Career_0.caa"), crew);
    }

    // When the copy cannot be made, the change is not made; "无法建立备份文件夹"
    // names the folder and the cause.
    void aBackupThatCannotBeWrittenStopsTheChange()
    {
        QVERIFY(Fixtures::writeFile(backupRoot(), "a file where the folder should be"));
        const auto before = Fixtures::snapshot(game());
        BackupStore backups = store();
        GameEdit e = edit();
        e.setBackups(&backups);
        std::optional<Error> told;
        e.onFailure = [&](const Error &f) { told = f; };
        // The copy is made as the change is saved.
        QVERIFY(FatigueSwitch::switchOff(e).ok());
        const Result<void> ended = e.end();
        QVERIFY(ended.failed());
        QVERIFY(told);
        QCOMPARE(told->kind, Error::Kind::Backup);
        QCOMPARE(failureMessage(ended.error()), failureMessage(*told));
        QVERIFY2(failureMessage(*told).contains("basic.cfg"), qPrintable(failureMessage(*told)));
        const QString message = failureMessage(*told);
        QVERIFY2(message.contains("无法建立备份文件夹"), qPrintable(message));
        QVERIFY2(message.contains(QDir::toNativeSeparators(backups.folder())), qPrintable(message));
#ifdef _WIN32
        // Windows says of a folder under a file that its path is not found.
        QVERIFY2(message.contains("文件或文件夹不存在"), qPrintable(message));
#else
        QVERIFY2(message.contains("路径中有一部分不是文件夹"), qPrintable(message));
#endif
        QCOMPARE(Fixtures::snapshot(game()), before);
        QVERIFY(Replacements::apply(e, GameFiles::Packs::TorpedoRaise).failed());
        QCOMPARE(Fixtures::snapshot(game()), before);
    }

    // Every file is read and checked first, and all are put back or none.
    void restoreIsAllOrNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("a copy cut short") << "cut";
        QTest::newRow("a copy missing") << "missing";
        QTest::newRow("the second rename fails") << "fail:2:EIO:rename:" + game();
    }

    void restoreIsAllOrNothing()
    {
        QFETCH(QString, fault);
        BackupStore backups = store(QDateTime::currentDateTime().addSecs(-60));
        {
            GameEdit e = edit();
            e.setBackups(&backups);
            QVERIFY(Replacements::apply(e, GameFiles::Packs::TorpedoRaise).ok());
            QVERIFY(e.end().ok());
        }
        const BackupStore::Run run = backups.runs().value(0);
        QCOMPARE(run.files.size(), 2);
        if (fault == "cut")
            QVERIFY(Fixtures::writeFile(run.files[1].copy, Fixtures::readFile(run.files[1].copy).left(10)));
        else if (fault == "missing")
            QVERIFY(QFile::remove(run.files[1].copy));
        const auto before = Fixtures::snapshot(game());
        if (fault.startsWith("fail"))
            QVERIFY(FaultHook::install(fault.toUtf8()));
        GameEdit e = edit();
        e.setBackups(&backups);
        const Result<void> restored = Backups::restore(e, backups, run.files);
        const bool fired = FaultHook::state().fired;
        FaultHook::install(QByteArray());
        QVERIFY(restored.failed());
        // What the restore gives is the failure the edit records.
        QVERIFY(e.failed());
        QCOMPARE(failureMessage(restored.error()), failureMessage(e.status().error()));
        QVERIFY(fired || !fault.startsWith("fail"));
        QVERIFY(e.end().failed());
        QCOMPARE(Fixtures::snapshot(game()), before);
    }

    // The newest entries are kept, by their order and never by their clock:
    // runs of older versions dated in the future (a clock that was ahead) go
    // first, and the entry just written stays. By size too, the oldest first.
    void retentionKeepsTheNewest_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("kept");
        QTest::newRow("by count") << 5 << BackupStore::keepBytes << 5;
        QTest::newRow("by size") << 1000 << qint64(0) << 1;
    }

    void retentionKeepsTheNewest()
    {
        QFETCH(int, entries);
        QFETCH(qint64, bytes);
        QFETCH(int, kept);
        const QDateTime future = QDateTime::currentDateTime().addYears(1);
        for (int n = 0; n < 3; ++n)
            QVERIFY(!oldRun(future.addSecs(n).toString("yyyy-MM-dd HH-mm-ss"), "old").isEmpty());
        BackupStore backups = commandStore(future.addYears(1));
        backups.setLimits(entries, bytes);
        // Ten: the size is looked at every tenth entry at least.
        for (int n = 0; n < 10; ++n)
            makeRun(backups, n);
        QStringList newest;
        for (int n = 10; n > 10 - kept; --n)
            newest << QString::number(n);
        QCOMPARE(names(backups.runs()), newest);
        // A change that changes nothing leaves nothing and prunes nothing.
        GameEdit e = edit();
        e.setBackups(&backups);
        QVERIFY(!FatigueSwitch::isOff(e).value_or(true));
        QVERIFY(e.end().ok());
        QCOMPARE(names(backups.runs()), newest);
        // What every kept entry names is whole: the versions it was kept
        // against are not collected with the entries that went.
        for (const BackupStore::Run &r : backups.runs()) {
            QVERIFY(backups.keptBytes(r.files[0], BackupStore::Side::Before));
            QVERIFY(backups.keptBytes(r.files[0], BackupStore::Side::After));
        }
    }

    // The command line keeps backups as the window does, lists and restores.
    void backupsFromTheCommandLine()
    {
        const QString cfg = game() + "/data/Cfg/basic.cfg";
        const QByteArray original = Fixtures::readFile(cfg);
        QCOMPARE(run({"fatigue", "off"}).code, 0);
        const Run list = run({"backups", "list"});
        QCOMPARE(list.code, 0);
        const QList<QByteArray> lines = list.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 1);
        const QString name = QString::fromUtf8(lines[0].split('\t')[0]);
        QCOMPARE(lines[0].split('\t')[1], QByteArray("1"));
        QCOMPARE(run({"backups", "list", name}).out,
                 "game:data/Cfg/basic.cfg\t" + QByteArray::number(original.size()) + "\n");
        QCOMPARE(run({"backups", "restore", name, "game:data/Cfg/nothing.cfg"}).code, 1);
        QCOMPARE(run({"backups", "restore", "1999-01-01 00-00-00"}).code, 1);
        QCOMPARE(run({"backups", "restore", "../../etc"}).code, 1);
        QCOMPARE(run({"backups", "restore", name, "game:data/Cfg/basic.cfg"}).code, 0);
        QCOMPARE(Fixtures::readFile(cfg), original);
    }

    // `backups diff` prints what a run changed, a line a change that a
    // script splits at its tabs, and refuses what it cannot answer.
    void backupsDiff_data()
    {
        QTest::addColumn<QStringList>("args"); // "RUN" stands for the run made
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QString>("err"); // a part of the error output
        const QByteArray cfg = "game\tdata/Cfg/basic.cfg\t";
        const QByteArray keys = cfg + "SUBMARINE_AMMO3\tForeTube00\t2\t5\n" +
                                cfg + "AMMO_TYPE1\tName\t\t第一型\\ta\\\\b\\\\nc\n" +
                                cfg + "SUBMARINE_AMMO3\tYear0\t1939\t\n";
        const QByteArray created = "game\tdata/Library/新的.txt\t\t\tabsent\t4\n";
        const QByteArray deleted = "game\tdata/Library/old.txt\t\t\t5\tabsent\n";
        const QString since = "game:data/Cfg/basic.cfg 在这次修改之后又被修改过";
        QTest::newRow("the whole run") << QStringList{"RUN"} << 0 << keys + created + deleted << since;
        QTest::newRow("one file") << QStringList{"RUN", "game:data/Library/old.txt"} << 0 << deleted << QString();
        QTest::newRow("two files, as named")
            << QStringList{"RUN", "game:data/Library/old.txt", "game:data/Cfg/basic.cfg"} << 0 << deleted + keys
            << since;
        QTest::newRow("a file the run did not keep")
            << QStringList{"RUN", "game:data/Cfg/basic.cfg", "game:data/Cfg/nothing.cfg"} << 1 << QByteArray()
            << "这次备份里没有 game:data/Cfg/nothing.cfg";
        QTest::newRow("a file named without its area")
            << QStringList{"RUN", "data/Cfg/basic.cfg"} << 1 << QByteArray() << "这次备份里没有 data/Cfg/basic.cfg";
        QTest::newRow("an unknown run") << QStringList{"1999-01-01 00-00-00"} << 1 << QByteArray()
                                        << "没有这次备份：1999-01-01 00-00-00";
        QTest::newRow("a path for a run") << QStringList{"../../etc"} << 1 << QByteArray() << "没有这次备份：../../etc";
        QTest::newRow("no run") << QStringList{} << 2 << QByteArray() << "缺少参数：RUN";
        QTest::newRow("help") << QStringList{"--help"} << 0 << QByteArray() << QString();
        // A kept copy gone from the backups: named, the other files still told.
        QTest::newRow("a kept copy that cannot be read")
            << QStringList{"RUN", "COPY GONE"} << 1 << keys + created << "无法比较 game:data/Library/old.txt";
    }

    void backupsDiff()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QByteArray, out);
        QFETCH(QString, err);
        const QString cfg = game() + "/data/Cfg/basic.cfg";
        QVERIFY(Fixtures::writeFile(cfg, Fixtures::cfg({"[SUBMARINE_AMMO3]", "ForeTube00=2", "Year0=1939",
                                                        "[AMMO_TYPE1]", "Year=1940"})));
        QVERIFY(Fixtures::writeFile(game() + "/data/Library/old.txt", "12345"));
        const QDateTime start = QDateTime::currentDateTime().addSecs(-60);
        {
            BackupStore backups = commandStore(start);
            GameEdit e = edit();
            e.setBackups(&backups);
            QVERIFY(e.set("SUBMARINE_AMMO3", "ForeTube00", "5", "data/Cfg/basic.cfg").ok());
            // A tab, a backslash and what looks like a line break stay in one field.
            QVERIFY(e.set("AMMO_TYPE1", "Name", "第一型\ta\\b\\nc", "data/Cfg/basic.cfg").ok());
            QVERIFY(e.replaceFiles({{"data/Library/新的.txt", QByteArray("four")}, {"data/Library/old.txt", std::nullopt}}).ok());
            QVERIFY(e.end().ok());
        }
        // The game drops a key afterwards: listed against the file as it is now.
        QByteArray now = Fixtures::readFile(cfg);
        QVERIFY(now.contains("Year0=1939\r\n"));
        QVERIFY(Fixtures::writeFile(cfg, now.replace("Year0=1939\r\n", "")));
        const QString name = "1";
        QStringList full{"backups", "diff"};
        for (const QString &a : args)
            if (a != "COPY GONE")
                full << (a == "RUN" ? name : a);
        if (args.contains("COPY GONE"))
            QVERIFY(QFile::remove(commandStore().run(name)->files.value(2).copy));
        const auto before = played();
        const auto backupsBefore = Fixtures::snapshot(m_dir.filePath("data/backups"));
        const Run r = run(full);
        QCOMPARE(r.code, code);
        if (args == QStringList{"--help"}) {
            QVERIFY(r.out.contains("backups diff RUN [FILE...]"));
            return;
        }
        QCOMPARE(r.out, out);
        QVERIFY2(QString::fromUtf8(r.err).contains(err), r.err.constData());
        // Looking changes nothing, not even the backups.
        QCOMPARE(played(), before);
        QCOMPARE(Fixtures::snapshot(m_dir.filePath("data/backups")), backupsBefore);
    }

    // A crew backup cut short is refused from the command line too, with its
    // reason, and the crew stays as it is.
    void aCrewBackupCutShortIsRefused_data()
    {
        QTest::addColumn<QString>("cut");
        QTest::addColumn<QString>("why");
        QTest::newRow("before the last member") << "member" << "名船员";
        QTest::newRow("within the last line") << "line" << "最后一行不完整";
#ifndef _WIN32
        QTest::newRow("a link to a whole crew elsewhere") << "link" << "链接";
#endif
    }

    void aCrewBackupCutShortIsRefused()
    {
        QFETCH(QString, cut);
        QFETCH(QString, why);
        const QString career = QStringLiteral("王海");
        const QString dir = careers() + "/" + career + "/";
        const QStringList where{"--careers-dir", careers()};
        QCOMPARE(run(QStringList{"crew", "invincible", career, "1"} + where).code, 0);
        QByteArray backup = Fixtures::readFile(dir + "Crew_Career_0.caa");
        if (cut == "member") {
            backup.truncate(backup.lastIndexOf("[CREW_MEMBER_"));
        } else if (cut == "line") {
            while (backup.endsWith('\n') || backup.endsWith('\r'))
                backup.chop(1);
            backup.chop(1);
        }
        if (cut == "link") {
            // Whole, but not the career's: a backup is never read through a link.
            const QString elsewhere = m_dir.filePath("外面的船员.cfg");
            QVERIFY(Fixtures::writeFile(elsewhere, backup));
            QVERIFY(QFile::remove(dir + "Crew_Career_0.caa"));
            QVERIFY(QFile::link(elsewhere, dir + "Crew_Career_0.caa"));
        } else {
            QVERIFY(Fixtures::writeFile(dir + "Crew_Career_0.caa", backup));
        }
        const QByteArray invincible = Fixtures::readFile(dir + "Crew_Career_0.cfg");
        const Run r = run(QStringList{"crew", "restore", career, "1"} + where);
        QCOMPARE(r.code, 1);
        const QString err = QString::fromUtf8(r.err);
        QVERIFY2(err.contains(why) && err.contains("Crew_Career_0.caa"), qPrintable(err));
        QCOMPARE(Fixtures::readFile(dir + "Crew_Career_0.cfg"), invincible);
    }

    // The oldest run is pruned only after a change succeeded, and never
    // while it is being put back: neither a failed change nor a restore of
    // it, whole or in part, failed or done, loses any of its files.
    void theOldestRunOutlivesFailuresAndItsRestore_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("fault"); // injected, or "read-only": the file put back is marked so
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("a change that fails") << "change" << "fail:1:EIO:rename" << false;
        QTest::newRow("a restore of it that fails") << "restore" << "fail:2:EIO:rename" << false;
        QTest::newRow("a restore of it") << "restore" << "" << true;
        QTest::newRow("a restore of one of its files that fails") << "restore one" << "read-only" << false;
        QTest::newRow("a restore of one of its files") << "restore one" << "" << true;
    }

    void theOldestRunOutlivesFailuresAndItsRestore()
    {
        QFETCH(QString, action);
        QFETCH(QString, fault);
        QFETCH(bool, succeeds);
        const QDateTime first = QDateTime::currentDateTime().addDays(-1);
        {
            // The oldest run keeps the torpedo pair, the others basic.cfg.
            BackupStore backups = store(first);
            GameEdit e = edit();
            e.setBackups(&backups);
            QVERIFY(Replacements::apply(e, GameFiles::Packs::TorpedoRaise).ok());
            QVERIFY(e.end().ok());
        }
        const int keep = 30;
        for (int n = 1; n < keep; ++n) {
            BackupStore backups = store(first.addSecs(n));
            makeRun(backups, n);
        }
        BackupStore backups = store();
        backups.setLimits(keep, BackupStore::keepBytes);
        QCOMPARE(backups.runs().size(), keep);
        const BackupStore::Run oldest = backups.runs().last();
        QCOMPARE(oldest.files.size(), 2);
        auto keptBytes = [&] {
            QList<std::optional<QByteArray>> out;
            for (const BackupStore::Entry &f : backups.run(oldest.name).value().value_or(BackupStore::Run()).files)
                out << backups.keptBytes(f, BackupStore::Side::Before).value().value_or(QByteArray("unreadable"));
            return out;
        };
        const auto kept = keptBytes();
        const auto gameBefore = Fixtures::snapshot(game());

        const QString target = oldest.files[1].original;
        if (fault == "read-only")
            QVERIFY(QFile::setPermissions(target, QFile::ReadOwner));
        else if (!fault.isEmpty())
            QVERIFY(FaultHook::install(fault.toUtf8()));
        GameEdit e = edit();
        e.setBackups(&backups);
        bool done = action == "change"    ? Replacements::apply(e, GameFiles::Packs::TorpedoRestore).ok()
                    : action == "restore" ? Backups::restore(e, backups, oldest.files).ok()
                                          : Backups::restore(e, backups, {oldest.files[1]}).ok();
        done = e.end().ok() && done;
        const bool fired = FaultHook::state().fired;
        FaultHook::install(QByteArray());
        QVERIFY(fault.isEmpty() || fault == "read-only" || fired);
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(done, succeeds);
        if (!succeeds)
            QCOMPARE(Fixtures::snapshot(game()), gameBefore);
        QCOMPARE(keptBytes(), kept);
        QVERIFY(names(backups.runs()).contains(oldest.name));
        QCOMPARE(backups.run(oldest.name).value().value_or(BackupStore::Run()).files.size(), 2);
    }

    // Runs of older versions made within one second are "(2)" ... "(12)":
    // they list and are pruned by the time and order each recorded, or, for
    // lists that record neither, by the name's time and its number; every
    // numbered entry is newer than them.
    void runsOfOneSecondKeepTheirOrder_data()
    {
        QTest::addColumn<bool>("olderLists");
        QTest::newRow("recorded in the list") << false;
        QTest::newRow("lists of older versions") << true;
    }

    void runsOfOneSecondKeepTheirOrder()
    {
        QFETCH(bool, olderLists);
        const QDateTime second = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 2 * 86400);
        const QString base = second.toString("yyyy-MM-dd HH-mm-ss");
        QStringList oneSecond{base};
        for (int k = 2; k <= 12; ++k)
            oneSecond.prepend(base + QStringLiteral(" (%1)").arg(k));
        for (const QString &name : oneSecond)
            QVERIFY(!oldRun(name, "old " + name.toUtf8(), !olderLists).isEmpty());
        QCOMPARE(names(commandStore().runs()), oneSecond);

        // Twenty later entries with thirty kept: the two oldest of that second go.
        QStringList later;
        BackupStore backups = commandStore();
        backups.setLimits(30, BackupStore::keepBytes);
        for (int k = 1; k <= 20; ++k) {
            makeRun(backups, k);
            later.prepend(QString::number(k));
        }
        QCOMPARE(names(commandStore().runs()), later + oneSecond.mid(0, 10));
        // An older run is read and put back as before.
        QCOMPARE(run({"backups", "restore", oneSecond[0]}).code, 0);
        QCOMPARE(Fixtures::readFile(game() + "/data/Cfg/basic.cfg"), "old " + oneSecond[0].toUtf8());
    }

    // At start, what an interrupted run left in the backups folder goes, and
    // nothing of a process that still runs, nor anything not named as the
    // program's own.
    void leftoversInTheBackupsFolderGoAtStart_data()
    {
        QTest::addColumn<QString>("path"); // below the game's backups folder; {run}: a complete run
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("writer"); // of the complete run: "gone", "alive", or none
        QTest::addColumn<bool>("stays");
        QTest::newRow("a run without a list") << "2020-01-01 00-00-00/game/data/Cfg/basic.cfg" << QByteArray("old")
                                              << "" << false;
        // A list that cannot be read whole is kept, and shown as damaged.
        QTest::newRow("a list that is no list")
            << "2020-01-01 00-00-01/files.txt" << QByteArray("garbage\n") << "" << true;
        QTest::newRow("a list cut short")
            << "2020-01-01 00-00-02 (2)/files.txt" << QByteArray("game\tdata%2FCfg%2Fbasic.cfg\t1\t0") << "" << true;
        QTest::newRow("a run that kept nothing, process gone")
            << "2020-01-01 00-00-03/files.txt" << QByteArray("saltmere-run\t1577836803000\t1\t{gone}\n") << ""
            << false;
        QTest::newRow("a run that kept nothing yet, process runs")
            << "2020-01-01 00-00-04/files.txt" << QByteArray("saltmere-run\t1577836804000\t1\t{alive}\n") << ""
            << true;
        QTest::newRow("a run of a process that is gone")
            << ".2020-01-02 00-00-00.saltmere-{gone}-0/files.txt" << QByteArray("") << "" << false;
        QTest::newRow("a run of a process that runs")
            << ".2020-01-02 00-00-00.saltmere-{alive}-0/files.txt" << QByteArray("") << "" << true;
        QTest::newRow("a list's temporary file, writer gone")
            << "{run}/.files.txt.saltmere-{gone}-1" << QByteArray("half") << "gone" << false;
        QTest::newRow("a copy's temporary file, writer gone")
            << "{run}/game/data/Cfg/.basic.cfg.saltmere-{gone}-2" << QByteArray("half") << "gone" << false;
        QTest::newRow("a temporary file of a writer that runs")
            << "{run}/.files.txt.saltmere-{alive}-1" << QByteArray("half") << "alive" << true;
        QTest::newRow("the player's own folder") << "notes/mine.txt" << QByteArray("mine") << "" << true;
        QTest::newRow("an entry's temporary list, writer gone")
            << "entries/.9.txt.saltmere-{gone}-1" << QByteArray("half") << "" << false;
        QTest::newRow("an object's temporary file, writer gone")
            << "objects/ab/.abcd.saltmere-{gone}-1" << QByteArray("half") << "" << false;
    }

    void leftoversInTheBackupsFolderGoAtStart()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, content);
        QFETCH(QString, writer);
        QFETCH(bool, stays);
        QCOMPARE(run({"fatigue", "off"}).code, 0);
        const BackupStore backups = commandStore();
        QVERIFY(!oldRun("2019-12-31 00-00-00", "old").isEmpty());
        const BackupStore::Run complete = backups.run("2019-12-31 00-00-00").value().value_or(BackupStore::Run());
        QCOMPARE(complete.files.size(), 1);
        // A writer that ended leaves no mark of its run.
        QCOMPARE(QDir(backups.folder()).entryList(QDir::Files | QDir::Hidden), QStringList());
        const auto completeBefore = Fixtures::snapshot(complete.folder);
        const QString gone = QString::number(Fixtures::goneProcess());
        const QString alive = QString::number(QCoreApplication::applicationPid());
        path.replace("{run}", complete.name).replace("{gone}", gone).replace("{alive}", alive);
        content.replace("{gone}", gone.toLatin1()).replace("{alive}", alive.toLatin1());
        const QString leftover = backups.folder() + "/" + path;
        QVERIFY(Fixtures::writeFile(leftover, content));
        // The mark of a writer of the complete run, as a crash leaves it.
        const QString mark = backups.folder() + "/." + complete.name + ".open.saltmere-" +
                             (writer == "gone" ? gone : alive) + "-7";
        if (!writer.isEmpty())
            QVERIFY(Fixtures::writeFile(mark, QByteArray()));

        QCOMPARE(run({"fatigue", "status"}).code, 0);
        QCOMPARE(QFileInfo::exists(leftover), stays);
        if (!writer.isEmpty())
            QCOMPARE(QFileInfo::exists(mark), writer == "alive");
        // What is left of a run folder goes with it.
        const QString top = backups.folder() + "/" + path.section('/', 0, 0);
        if (!path.startsWith(complete.name) && !path.startsWith("entries/") && !path.startsWith("objects/"))
            QCOMPARE(QFileInfo::exists(top), stays);
        QFile::remove(leftover);
        QCOMPARE(Fixtures::snapshot(complete.folder), completeBefore);
        QCOMPARE(names(backups.runs()), (QStringList{"1", complete.name}));
    }

    // What goes from the backups folder and the game's folders goes under the
    // game's lock: the oldest runs pruned after a change, and what an
    // interrupted run or save left, removed at a start. Another writer may be
    // putting back the very run that would go, or writing into its own.
    void cleaningUpHoldsTheGamesLock_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("pruning after a change") << "prune";
        QTest::newRow("leftovers at a start") << "start";
    }

    void cleaningUpHoldsTheGamesLock()
    {
        QFETCH(QString, when);
        const QString cfg = game() + "/data/Cfg";
        BackupStore backups = commandStore();
        if (when == "prune") {
            for (int n = 0; n < 3; ++n)
                makeRun(backups, n);
            backups.setLimits(3, BackupStore::keepBytes);
        } else {
            const QString gone = QString::number(Fixtures::goneProcess());
            QVERIFY(Fixtures::writeFile(backups.folder() + "/2020-01-01 00-00-00/game/data/Cfg/basic.cfg", "old"));
            QVERIFY(Fixtures::writeFile(backups.folder() + "/.2020-01-02 00-00-00.saltmere-" + gone + "-0/files.txt",
                                        ""));
            QVERIFY(Fixtures::writeFile(cfg + "/.basic.cfg.saltmere-" + gone + "-0", "half a file"));
        }
        RemovalWatch &watch = removalWatch();
        watch = RemovalWatch{{m_dir.filePath("data/backups/"), cfg + "/"}, GameLock::lockFile(locks(), game()), {}, {}};
        StorageFaults::setHook(&watchRemovals);
        if (when == "prune") {
            GameEdit e = edit();
            e.lockFolders({game(), careers()}, QStringLiteral("测试"));
            e.setBackups(&backups);
            QVERIFY(FatigueSwitch::switchOff(e).ok());
            QVERIFY(e.end().ok());
        } else {
            QCOMPARE(recoverInterruptedChanges(folders(), game(), careers(), VirtualStore()), QStringList());
        }
        StorageFaults::setHook(nullptr);
        QVERIFY(!watch.removed.isEmpty());
        QCOMPARE(watch.unlocked, QStringList());
        QVERIFY(!lockedNow(watch.lockFile));
    }

    // A crew backup already there that could not be put back (cut short,
    // empty, no crew at all, or a link) is no backup: the crew is kept anew
    // before it is changed, so that a restore gives back the crew as it was.
    void anUnusableCrewBackupIsKeptAnew_data()
    {
        QTest::addColumn<QString>("found");
        QTest::newRow("empty") << "empty";
        QTest::newRow("no crew in it") << "garbage";
        QTest::newRow("cut within the last line") << "cut";
#ifndef _WIN32
        QTest::newRow("a link to the crew file") << "link";
#endif
    }

    void anUnusableCrewBackupIsKeptAnew()
    {
        QFETCH(QString, found);
        const QString career = QStringLiteral("王海");
        const QString crew = careers() + "/" + career + "/Crew_Career_0.cfg";
        const QString backup = careers() + "/" + career + "/Crew_Career_0.caa";
        const QByteArray original = Fixtures::readFile(crew);
        if (found == "link") {
            QVERIFY(QFile::link(crew, backup));
        } else {
            QByteArray bytes = found == "garbage" ? QByteArray("not a crew\n") : QByteArray();
            if (found == "cut")
                bytes = original.left(original.size() - 3);
            QVERIFY(Fixtures::writeFile(backup, bytes));
        }
        const QStringList where{"--careers-dir", careers()};
        const Run made = run(QStringList{"crew", "invincible", career, "1"} + where);
        QVERIFY2(made.code == 0, made.err.constData());
        QVERIFY(Fixtures::readFile(crew).contains("HitPoints=999999"));
        QVERIFY(!QFileInfo(backup).isSymLink());
        QCOMPARE(Fixtures::readFile(backup), original);
        const Run restored = run(QStringList{"crew", "restore", career, "1"} + where);
        QCOMPARE(restored.code, 0);
        QCOMPARE(Fixtures::readFile(crew), original);
    }

    // A list's path is checked as decoded; one that leads elsewhere puts
    // nothing back, and is listed with its mark.
    void untrustedPathsInAListPutNothingBack_data()
    {
        QTest::addColumn<QByteArray>("written"); // as the list holds it
        QTest::newRow("backslashes") << QByteArray("data%5C..%5C..%5C..%5Cx");
        QTest::newRow("parent folders") << QByteArray("data%2F..%2F..%2F..%2Fx");
        QTest::newRow("a drive") << QByteArray("C%3A%2Fx");
        QTest::newRow("an absolute path") << QByteArray("%2Fx");
        QTest::newRow("an empty part") << QByteArray("data%2F%2Fx");
        QTest::newRow("a dot") << QByteArray("data%2F.%2Fx");
        QTest::newRow("a control character") << QByteArray("data%2Fx%0D");
    }

    void untrustedPathsInAListPutNothingBack()
    {
        QFETCH(QByteArray, written);
        const QString name = "2020-01-01 00-00-00";
        const QString runFolder = commandStore().folder() + "/" + name;
        QVERIFY(Fixtures::writeFile(runFolder + "/files.txt", "game\t" + written + "\t1\t0\t4\n"));
        // A copy where a restore that trusted the path would read it.
        const QString copy = runFolder + "/game/" + QString::fromUtf8(QByteArray::fromPercentEncoding(written));
        if (QDir::cleanPath(copy).startsWith(runFolder + "/"))
            Fixtures::writeFile(copy, "evil");
        const auto before = played();
        const Run restore = run({"backups", "restore", name});
        QCOMPARE(restore.code, 1);
        QVERIFY2(restore.err.contains("game:" + written), restore.err.constData());
        QCOMPARE(played(), before);
        const Run list = run({"backups", "list", name});
        QCOMPARE(list.code, 0);
        QCOMPARE(list.out, "game:" + written + "\t4\tunreachable\n");
    }

    // Kept bytes are not read through a link, by the restore as by the
    // diff: refused, naming the link; a run folder that is a link is not
    // listed.
    // What the store finds wrong, in the player's words: each cause and
    // state it gives is told naming what it is about, and a restore that
    // meets it refuses in the same words, or in its own. %w: the words; %1:
    // the file the fault is made in; %2: the number it makes; %l: the label
    // of the file restored.
    void storeProblemsInWords_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("restored"); // the restore's reason; empty: none tried
        const QString refused = "无法恢复，没有做任何修改。这些文件不能放回：%l：%w";
        QTest::newRow("no such entry") << "no entry" << "没有第 99 步" << "";
        QTest::newRow("a list that is a folder") << "list folder" << "无法读取备份清单 %1：这是一个文件夹" << "";
        QTest::newRow("a line of a list") << "list line" << "备份清单 %1 的第 %2 行无法识别" << "";
        QTest::newRow("a damaged object") << "object" << "备份文件 %1 已损坏，不予放回" << "%w";
        QTest::newRow("an older run without its list") << "old list" << "这次备份不完整，没有备份清单 %1" << "";
        QTest::newRow("an older run's copy cut short")
            << "old copy" << "备份文件不完整：应有 %2 字节，只有 10 字节" << "%w";
        QTest::newRow("the after of an older run")
            << "old after" << "这一步没有保留 game:data/Cfg/basic.cfg 之后的内容" << "";
        QTest::newRow("a careers file, no careers folder")
            << "careers" << "这台电脑上没有存档文件夹，无法放回" << refused;
        QTest::newRow("a path that leads out") << "path" << "清单里的路径不可信（路径含有 . 或 ..）" << refused;
#ifndef _WIN32
        // Links need rights that a test does not have on Windows.
        QTest::newRow("a list that is a link") << "list link" << "备份清单 %1 是一个链接，不予读取" << "";
        QTest::newRow("an object that is a link")
            << "object link" << "这是一个链接，备份不经链接读取" << "这是一个链接，备份不经链接读取，没有做任何修改";
#endif
    }

    void storeProblemsInWords()
    {
        QFETCH(QString, fault);
        QFETCH(QString, words);
        QFETCH(QString, restored);
        BackupStore backups = commandStore();
        makeRun(backups, 0);
        const BackupStore::Run entry = backups.runs().value(0);
        QCOMPARE(entry.files.size(), 1);
        const QString old = "2020-01-01 00-00-00";
        BackupStore bare(game(), QString(), folders().backups()); // no careers folder
        BackupStore *from = &backups;
        auto runWords = [&](const QString &name) {
            const auto r = from->run(name);
            return r ? QString("(read)") : reasonText(r.error());
        };
        auto keptWords = [&](const BackupStore::Entry &e, BackupStore::Side side) {
            const auto bytes = from->keptBytes(e, side);
            return bytes ? QString("(read)") : reasonText(bytes.error());
        };
        auto link = [&](const QString &path) {
            const QString elsewhere = m_dir.filePath("elsewhere");
            QVERIFY(QFile::rename(path, elsewhere));
            QVERIFY(QFile::link(elsewhere, path));
        };
        QString file, number, told;
        BackupStore::Entry target = entry.files[0];
        if (fault == "no entry") {
            told = runWords("99");
        } else if (fault.startsWith("list")) {
            file = entry.list();
            if (fault == "list folder") {
                QVERIFY(QFile::remove(file));
                QVERIFY(QDir().mkpath(file));
            } else if (fault == "list link") {
                link(file);
            } else {
                const QByteArray bytes = Fixtures::readFile(file) + "not a line\n";
                QVERIFY(Fixtures::writeFile(file, bytes));
                number = QString::number(bytes.count('\n'));
            }
            told = fault == "list line" ? damageText(backups.run(entry.name).value().value_or(BackupStore::Run()))
                                        : runWords(entry.name);
        } else if (fault.startsWith("object")) {
            file = target.copy;
            if (fault == "object")
                QVERIFY(Fixtures::writeFile(file, "z" + qCompress(QByteArray("not what it was"))));
            else
                link(file);
            told = keptWords(target, BackupStore::Side::Before);
        } else if (fault.startsWith("old")) {
            const QString folder = oldRun(old, Fixtures::readFile(cfg()));
            QVERIFY(!folder.isEmpty());
            file = folder + "/files.txt";
            if (fault == "old list") {
                QVERIFY(QFile::remove(file));
                told = runWords(old);
            } else {
                target = backups.run(old).value().value_or(BackupStore::Run()).files.value(0);
                QVERIFY(Fixtures::writeFile(target.copy, Fixtures::readFile(target.copy).left(10)));
                number = QString::number(target.size);
                told = keptWords(target, fault == "old copy" ? BackupStore::Side::Before : BackupStore::Side::After);
            }
        } else {
            // A file the list names that cannot be put back here.
            file = entry.list();
            const QByteArray line = fault == "careers" ? "careers\tsave%2Fa.cfg\t0\t0\t0\n" : "game\t..%2Fout.cfg\t0\t0\t0\n";
            QVERIFY(Fixtures::writeFile(file, Fixtures::readFile(file) + line));
            if (fault == "careers")
                from = &bare;
            target = from->run(entry.name).value().value_or(BackupStore::Run()).files.value(1);
            QVERIFY(!target.reachable());
            told = unreachableText(target);
        }
        const auto expected = [&](QString text) {
            return text.replace("%w", words)
                .replace("%1", QDir::toNativeSeparators(file))
                .replace("%2", number)
                .replace("%l", target.label());
        };
        QCOMPARE(told, expected(words));
        if (restored.isEmpty())
            return;
        GameEdit e = edit();
        e.setBackups(&backups);
        const QMap<QString, QByteArray> before = Fixtures::snapshot(game());
        const Result<void> done = Backups::restore(e, *from, {target});
        QVERIFY(done.failed());
        QCOMPARE(reasonText(done.error()), expected(restored));
        QVERIFY(e.end().failed());
        QCOMPARE(Fixtures::snapshot(game()), before);
    }

    void linkedBackupsAreNotFollowed_data()
    {
        QTest::addColumn<QString>("linked"); // below the entry's or the run's folder; empty: the run's folder
        QTest::addColumn<bool>("older");     // a run of an older version
        QTest::newRow("the copy") << "game/data/Cfg/basic.cfg" << true;
        QTest::newRow("a folder above the copy") << "game/data" << true;
        QTest::newRow("the run's folder") << "" << true;
        QTest::newRow("the object") << "OBJECT" << false;
        QTest::newRow("the object's folder") << "OBJECT/.." << false;
        QTest::newRow("the objects' folder") << "objects" << false;
    }

    void linkedBackupsAreNotFollowed()
    {
#ifdef _WIN32
        QSKIP("links need rights that a test does not have on Windows");
#else
        QFETCH(QString, linked);
        QFETCH(bool, older);
        const QString cfg = game() + "/data/Cfg/basic.cfg";
        QCOMPARE(run({"fatigue", "off"}).code, 0);
        if (older)
            QVERIFY(!oldRun("2020-01-01 00-00-00", Fixtures::readFile(cfg)).isEmpty());
        const BackupStore::Run r = older ? commandStore().run("2020-01-01 00-00-00").value().value_or(BackupStore::Run())
                                         : commandStore().runs().value(0);
        QCOMPARE(r.files.size(), 1);
        QString link = linked.isEmpty() ? r.folder : r.folder + "/" + linked;
        if (linked == "OBJECT")
            link = r.files[0].copy;
        else if (linked == "OBJECT/..")
            link = QFileInfo(r.files[0].copy).path();
        else if (linked == "objects")
            link = commandStore().folder() + "/objects";
        const QString elsewhere = m_dir.filePath("elsewhere");
        QVERIFY(QDir().mkpath(QFileInfo(elsewhere).path()));
        QVERIFY(QDir().rename(link, elsewhere));
        QVERIFY(QFile::link(elsewhere, link));
        // Through the link, a copy of the right size that is not the player's.
        if (older)
            QVERIFY(Fixtures::writeFile(r.files[0].copy, QByteArray(r.files[0].size, 'x')));
        const QByteArray off = Fixtures::readFile(cfg);

        for (const char *verb : {"restore", "diff"}) {
            const Run told = run({"backups", verb, r.name});
            QCOMPARE(told.code, 1);
            QVERIFY2(QString::fromUtf8(told.err).contains(QDir::toNativeSeparators(link)), told.err.constData());
            QCOMPARE(told.out, QByteArray());
            QCOMPARE(Fixtures::readFile(cfg), off);
        }
        if (linked.isEmpty())
            QVERIFY(!run({"backups", "list"}).out.contains(r.name.toUtf8()));
#endif
    }

    // Career files cannot be put back when this computer has no careers
    // folder: the restore fails, names them and changes nothing; the list
    // shows them, marked.
    void noCareersFolderRestoresNothingAndSaysWhat()
    {
        const QString career = QStringLiteral("王海");
        QCOMPARE(run({"crew", "invincible", career, "1", "--careers-dir", careers()}).code, 0);
        const QString name = QString::fromUtf8(run({"backups", "list"}).out.split('\t').value(0));
        const QByteArray crewLabel = "careers:" + career.toUtf8() + "/Crew_Career_0.cfg";
        const auto before = played();

        const Run restore = run({"backups", "restore", name});
        QCOMPARE(restore.code, 1);
        QVERIFY2(restore.err.contains(crewLabel), restore.err.constData());
        QCOMPARE(played(), before);
        const QList<QByteArray> listed = run({"backups", "list", name}).out.trimmed().split('\n');
        QCOMPARE(listed.size(), 2);
        for (const QByteArray &line : listed) {
            QVERIFY2(line.endsWith("\tunreachable"), line.constData());
            QVERIFY(line.startsWith("careers:"));
        }
        // Where the careers folder is known, nothing is marked, and it goes back.
        const Run here = run({"backups", "list", name, "--careers-dir", careers()});
        QVERIFY(!here.out.contains("unreachable"));
        QCOMPARE(here.out.count('\n'), 2);
        QCOMPARE(run({"backups", "restore", name, "--careers-dir", careers()}).code, 0);
        QVERIFY(Fixtures::readFile(careers() + "/" + career + "/Crew_Career_0.cfg") != before.value("我的生涯/王海/Crew_Career_0.cfg"));
    }

    // A list that cannot be read says so, naming it, not that the run is
    // not there.
    void anUnreadableListSaysWhy()
    {
        QCOMPARE(run({"fatigue", "off"}).code, 0);
        const BackupStore::Run r = commandStore().runs().value(0);
        const QString list = r.folder + "/" + r.name + ".txt";
        QVERIFY(QFile::remove(list));
        QVERIFY(QDir().mkpath(list));
        for (const QStringList &args : {QStringList{"backups", "list", r.name}, QStringList{"backups", "restore", r.name}}) {
            const Run told = run(args);
            QCOMPARE(told.code, 1);
            const QString err = QString::fromUtf8(told.err);
            QVERIFY2(err.contains(QDir::toNativeSeparators(list)), qPrintable(err));
            QVERIFY2(!err.contains("没有这次备份"), qPrintable(err));
        }
    }
};

QTEST_GUILESS_MAIN(TestBackups)
#include "test_backups.moc"
