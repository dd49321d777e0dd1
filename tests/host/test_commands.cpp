// The command line through the real program: the window's options, every
// command's parsing and usage errors, what a command that succeeds prints,
// what commands do to the files, and one writer at a time.
#include "actions/told.h"
#include "storage/fileio.h"
#include "storage/gamelock.h"
#include "support/gamefixture.h"

#include <QCryptographicHash>
#include <QProcess>
#include <functional>
#include <memory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

using namespace Fixtures;

namespace {
#ifdef Q_OS_UNIX
struct stat statOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}
#endif
} // namespace

class TestCommands : public QObject, public GameFixture {
    Q_OBJECT

private slots:
    void init() { QCOMPARE(makeGame(), QString()); }

    void commands_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("changed"); // files that change, relative to the game folder
        QTest::addColumn<QByteArray>("out");
        const QString cfg = "data/Cfg/basic.cfg";
        QTest::newRow("fatigue off") << QStringList{"fatigue", "off"} << 0 << QStringList{cfg} << QByteArray();
        QTest::newRow("fatigue status") << QStringList{"fatigue", "status"} << 0 << QStringList{} << QByteArray("on\n");
        QTest::newRow("armour raise") << QStringList{"replace", "armour", "raise", "viic"} << 0
                                      << QStringList{"data/Submarine/NSS_Uboat7c/NSS_Uboat7c.zon"} << QByteArray();
        QTest::newRow("speed raise") << QStringList{"replace", "speed", "raise", "XXI"} << 0
                                       << QStringList{"data/Submarine/NSS_Uboat21/NSS_Uboat21.sim"} << QByteArray();
        QTest::newRow("torpedo raise") << QStringList{"replace", "torpedo", "raise"} << 0
                                       << QStringList{"data/Library/torpedo.sim", "data/Library/torpedo.zon"}
                                       << QByteArray();
        QTest::newRow("no such boat") << QStringList{"replace", "armour", "raise", "VIIZ"} << 2 << QStringList{}
                                      << QByteArray();
        QTest::newRow("unknown verb") << QStringList{"fatigue", "sideways"} << 2 << QStringList{} << QByteArray();
        QTest::newRow("bad option") << QStringList{"fatigue", "off", "--fast"} << 2 << QStringList{} << QByteArray();
        QTest::newRow("bad mode") << QStringList{"crew", "invincible", "x", "1", "--mode", "2"} << 2 << QStringList{}
                                  << QByteArray();
        QTest::newRow("bad code page") << QStringList{"fatigue", "off", "--codepage", "UTF-7"} << 2 << QStringList{}
                                       << QByteArray();
        QTest::newRow("not a game folder") << QStringList{"fatigue", "off", "--game-dir", "data"} << 1
                                           << QStringList{} << QByteArray();
    }

    void commands()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QStringList, changed);
        QFETCH(QByteArray, out);
        const auto before = Fixtures::snapshot(game());
        const Run r = run(args);
        QCOMPARE(r.code, code);
        if (!out.isEmpty())
            QCOMPARE(r.out, out);
        if (code == 2)
            QVERIFY(r.err.contains("--help 查看用法") || r.err.contains("代码页"));
        const auto after = Fixtures::snapshot(game());
        QStringList differ;
        for (auto it = after.begin(); it != after.end(); ++it)
            if (before.value(it.key()) != it.value())
                differ << it.key();
        QCOMPARE(differ, changed);
    }

    // CAREER is a career's name: a path, which would lead out of the careers
    // folder, is a usage error and changes nothing anywhere.
    void aCareerIsANameNotAPath_data()
    {
        QTest::addColumn<QString>("career");
        QTest::newRow("out of the folder") << "../外面";
        QTest::newRow("back into it") << "王海/../王海";
        QTest::newRow("a parent") << "..";
        QTest::newRow("itself") << ".";
        QTest::newRow("nothing") << "";
        QTest::newRow("a backslash") << "王海\\x";
        QTest::newRow("a drive") << "C:王海";
        QTest::newRow("an absolute path") << "/王海";
    }

    void aCareerIsANameNotAPath()
    {
        QFETCH(QString, career);
        const QString crew = careers() + "/王海/Crew_Career_1.cfg";
        QVERIFY(Fixtures::writeFile(m_dir.filePath("外面/Crew_Career_1.cfg"), Fixtures::readFile(crew)));
        QVERIFY(Fixtures::writeFile(m_dir.filePath("外面/Crew_Career_1.caa"), Fixtures::readFile(crew)));
        const auto before = played();
        for (const QString verb : {"invincible", "restore"}) {
            const Run r = run({"crew", verb, career, "2", "--careers-dir", careers()});
            QCOMPARE(r.code, 2);
            QVERIFY2(QString::fromUtf8(r.err).contains("不是存档的名字"), r.err.constData());
            QCOMPARE(played(), before);
        }
    }

    void fatigueRoundTrip()
    {
        QCOMPARE(run({"fatigue", "off"}).code, 0);
        QCOMPARE(run({"fatigue", "status"}).out, QByteArray("off\n"));
        QCOMPARE(run({"fatigue", "on"}).code, 0);
        QCOMPARE(run({"fatigue", "status"}).out, QByteArray("on\n"));
    }

    void restoreDefaultFromThePack()
    {
        const QString cfg = game() + "/data/Cfg/basic.cfg";
        const QByteArray original = Fixtures::readFile(cfg);
        QCOMPARE(run({"fatigue", "off"}).code, 0);
        QVERIFY(Fixtures::readFile(cfg) != original);
        QCOMPARE(run({"restore-default"}).code, 0);
        QCOMPARE(Fixtures::readFile(cfg), original);
    }

    void aShortPackChangesNothing()
    {
        Fixtures::writeFile(game() + "/bakset1.dat", "short");
        const auto before = Fixtures::snapshot(game());
        const Run r = run({"replace", "torpedo", "raise"});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains("bakset1.dat"));
        QCOMPARE(Fixtures::snapshot(game()), before);
    }

    void crewInvincibleAndRestore()
    {
        const QString career = QStringLiteral("王海");
        const QString crew = careers() + "/" + career + "/Crew_Career_0.cfg";
        const QByteArray original = Fixtures::readFile(crew);
        const QStringList where{"--careers-dir", careers()};
        QCOMPARE(run(QStringList{"crew", "invincible", career, "1"} + where).code, 0);
        QVERIFY(Fixtures::readFile(crew).contains("HitPoints=999999"));
        QCOMPARE(Fixtures::readFile(careers() + "/" + career + "/Crew_Career_0.caa"), original);
        QCOMPARE(run(QStringList{"crew", "restore", career, "1"} + where).code, 0);
        QCOMPARE(Fixtures::readFile(crew), original);
        const Run none = run(QStringList{"crew", "restore", career, "2"} + where);
        QCOMPARE(none.code, 1);
        QVERIFY(none.err.contains("Crew_Career_1.caa"));
    }

    // One writer at a time: while another writer holds the game's lock (or
    // the careers'), a command says that it waits and touches nothing; once
    // the other lets go it makes its change, and when the other holds on past
    // the wait it gives up with exit 1, naming the folder and who holds it.
    void aSecondWriterWaitsForTheFirst_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("careersLock"); // the careers' lock is held, else the game's
        QTest::addColumn<QStringList>("changed"); // below the test's folder
        const QStringList torpedo{"潜艇游戏/data/Library/torpedo.zon", "潜艇游戏/data/Library/torpedo.sim"};
        const QStringList cfg{"潜艇游戏/data/Cfg/basic.cfg"};
        QTest::newRow("replace torpedo raise") << QStringList{"replace", "torpedo", "raise"} << false << torpedo;
        QTest::newRow("fatigue off") << QStringList{"fatigue", "off"} << false << cfg;
        QTest::newRow("restore-default") << QStringList{"restore-default"} << false << cfg;
        QTest::newRow("crew invincible")
            << QStringList{"crew", "invincible", "王海", "1", "--careers-dir", careers()} << true
            << QStringList{"我的生涯/王海/Crew_Career_0.cfg"};
    }

    void aSecondWriterWaitsForTheFirst()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, careersLock);
        QFETCH(QStringList, changed);
        const QString held = careersLock ? careers() : game();
        for (const bool letGo : {true, false}) {
            init();
            // The default restored over a changed file: a change to see.
            if (args == QStringList{"restore-default"})
                QCOMPARE(run({"fatigue", "off"}).code, 0);
            const auto before = Fixtures::snapshot(m_dir.path());
            auto outside = [&](QMap<QString, QByteArray> files) {
                // The program's own folder (backups, locks) is not the player's.
                for (auto it = files.begin(); it != files.end();)
                    it = it.key().startsWith("data/") ? files.erase(it) : std::next(it);
                return files;
            };
            auto lock = GameLock::take(locks(), {held}, "测试中的另一个修改器");
            QVERIFY(lock);
            QProcess p;
            p.setReadChannel(QProcess::StandardError);
            start(p, args);
            QByteArray err;
            const QByteArray waits = QStringLiteral("等它完成").toUtf8();
            const QDeadlineTimer deadline(60000);
            while (!err.contains(waits) && p.state() != QProcess::NotRunning && !deadline.hasExpired()) {
                p.waitForReadyRead(1000);
                err += p.readAllStandardError();
            }
            QVERIFY2(err.contains(waits), err.constData());
            QCOMPARE(outside(Fixtures::snapshot(m_dir.path())), outside(before));
            if (letGo)
                lock->release();
            QVERIFY(Fixtures::finishes(p));
            err += p.readAllStandardError();
            const auto after = outside(Fixtures::snapshot(m_dir.path()));
            if (letGo) {
                QVERIFY2(p.exitCode() == 0, err.constData());
                for (const QString &file : changed)
                    QVERIFY2(after.value(file) != before.value(file), qPrintable(file));
                continue;
            }
            QCOMPARE(p.exitCode(), 1);
            const QString message = QString::fromUtf8(err);
            QVERIFY2(message.contains("另一个修改器正在修改 " + QDir::toNativeSeparators(held)), err.constData());
            QVERIFY2(message.contains(QStringLiteral("进程 %1").arg(QCoreApplication::applicationPid())), err.constData());
            QVERIFY2(message.contains("测试中的另一个修改器"), err.constData());
            QCOMPARE(after, outside(before));
        }
    }

    // Two changes of one game started together: the one that comes second
    // waits for the first, so the torpedo pair is never left half raised and
    // a default restore that says it was done is not lost to a save that had
    // read the file before it. (Before the lock both exited 0 with a mixed
    // pair, or the restore lost, in some rounds.)
    void racingChangesStayWhole_data()
    {
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        QTest::newRow("torpedo raise and restore") << QStringList{"replace", "torpedo", "raise"}
                                                   << QStringList{"replace", "torpedo", "restore"};
        QTest::newRow("default restore and fatigue off") << QStringList{"restore-default"}
                                                         << QStringList{"fatigue", "off"};
    }

    void racingChangesStayWhole()
    {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        const QString library = game() + "/data/Library/";
        const QString cfg = "data/Cfg/basic.cfg";
        const QByteArray zon = Fixtures::readFile(library + "torpedo.zon");
        const QByteArray sim = Fixtures::readFile(library + "torpedo.sim");
        QCOMPARE(run({"replace", "torpedo", "raise"}).code, 0);
        const QByteArray raisedZon = Fixtures::readFile(library + "torpedo.zon");
        const QByteArray raisedSim = Fixtures::readFile(library + "torpedo.sim");
        for (int round = 1; round <= 20; ++round) {
            // A line the default does not hold: gone after every default restore.
            QCOMPARE(run({"ini", "set", cfg, "Marker", "m", "1"}).code, 0);
            QProcess a, b;
            start(a, first);
            start(b, second);
            QVERIFY(Fixtures::finishes(a) && Fixtures::finishes(b));
            for (QProcess *p : {&a, &b}) {
                // Only a machine too busy to finish one change in the wait
                // makes the second give up, and then it says so.
                const QByteArray err = p->readAllStandardError();
                QVERIFY2(p->exitCode() == 0 || (p->exitCode() == 1 && err.contains("另一个修改器正在修改")),
                         err.constData());
            }
            const QByteArray nowZon = Fixtures::readFile(library + "torpedo.zon");
            const QByteArray nowSim = Fixtures::readFile(library + "torpedo.sim");
            QVERIFY2((nowZon == zon && nowSim == sim) || (nowZon == raisedZon && nowSim == raisedSim),
                     qPrintable(QString("round %1: a mixed torpedo pair").arg(round)));
            if (first == QStringList{"restore-default"} && a.exitCode() == 0)
                QVERIFY2(!Fixtures::readFile(game() + "/" + cfg).contains("Marker"),
                         qPrintable(QString("round %1: the default restore was lost").arg(round)));
        }
    }

    // A file that another program keeps locked past the wait: the command
    // ends with exit 1, naming the file, and nothing changed; before, it
    // waited for ever. A whole-file replacement takes the same lock as a
    // save of one value, so that the two never interleave.
    void aFileLockedByAnotherProgramIsNotWaitedForEver_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("locked"); // below the game's folder
        QTest::newRow("fatigue off") << QStringList{"fatigue", "off"} << "data/Cfg/basic.cfg";
        QTest::newRow("ini set") << QStringList{"ini", "set", "data/Cfg/basic.cfg", "S", "k", "1"}
                                 << "data/Cfg/basic.cfg";
        QTest::newRow("replace torpedo raise") << QStringList{"replace", "torpedo", "raise"}
                                               << "data/Library/torpedo.sim";
        QTest::newRow("restore-default") << QStringList{"restore-default"} << "data/Cfg/basic.cfg";
    }

    void aFileLockedByAnotherProgramIsNotWaitedForEver()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, locked);
        if (args == QStringList{"restore-default"})
            QCOMPARE(run({"fatigue", "off"}).code, 0);
        const auto before = Fixtures::snapshot(game());
        // On Windows the lock is kept in the program's data folder: the
        // commands' own here.
        FileLock lock;
        const auto held = readAndLock(game() + "/" + locked, 1 << 24, &lock, folders());
        QVERIFY2(held, qPrintable(held ? QString() : reasonText(held.error())));
        const Run r = run(args);
        QCOMPARE(r.code, 1);
        const QString err = QString::fromUtf8(r.err);
        QVERIFY2(err.contains("文件被另一个程序锁定：" + QDir::toNativeSeparators(game() + "/" + locked)), r.err.constData());
        QCOMPARE(Fixtures::snapshot(game()), before);
    }

    // A file is the same bytes whichever system's program changed it: the
    // digests were taken from the Linux program on the same demo folder.
    void sameBytesOnEverySystem()
    {
        auto sha1 = [](const QString &path) {
            return QCryptographicHash::hash(Fixtures::readFile(path), QCryptographicHash::Sha1).toHex();
        };
        const QString cfg = game() + "/data/Cfg/basic.cfg";
        QCOMPARE(sha1(cfg), QByteArray("16bf5640d9a315b2c8d1eed1ab53403b579e8db7"));
        QCOMPARE(run({"fatigue", "off"}).code, 0);
        QCOMPARE(sha1(cfg), QByteArray("8204c4282d0931ada32237e46efee3cca202837c"));
        // Chinese names and values through the command line and the code page.
        QCOMPARE(run({"ini", "set", "data/Cfg/basic.cfg", "潜艇 新", "名字", "第一型 T III"}).code, 0);
        QCOMPARE(sha1(cfg), QByteArray("70e14115b4d3bb47f936993e037fc2f6183d711c"));
        QCOMPARE(run({"crew", "invincible", "王海", "2", "--careers-dir", careers()}).code, 0);
        QCOMPARE(sha1(careers() + "/王海/Crew_Career_1.cfg"), QByteArray("c0ec1f9c6b0ec85818820d8046b4ded457ee2adb"));
    }

    void commandLine();
    void commandRefusesWhatIsNoRegularFile_data();
    void commandRefusesWhatIsNoRegularFile();
    void codePagesThatCannotHoldProfiles_data();
    void codePagesThatCannotHoldProfiles();
    void commandOptionsEndAtDoubleDash();
    void windowOptionsAnswerWithoutDisplay_data();
    void windowOptionsAnswerWithoutDisplay();
    void usageErrors_data();
    void usageErrors();
    void successIsTold_data();
    void successIsTold();
    void failuresNameTheFileInChinese_data();
    void failuresNameTheFileInChinese();
    void aFolderTheWindowOnlyShowsIsNotWritten_data();
    void aFolderTheWindowOnlyShowsIsNotWritten();
    void aNameThatIsNoUtf8IsRefused_data();
    void aNameThatIsNoUtf8IsRefused();
};

void TestCommands::commandLine()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("data/Cfg/basic.cfg");
    const QByteArray before = Fixtures::cfg({"[SUBMARINE_AMMO3]", "ForeTube02=0 ;T1", "Year0=1939年9月"});
    QVERIFY(writeFile(path, before));
    auto run = [&](const QStringList &args, QByteArray *out = nullptr) {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral(SALTMERE_EDIT), QStringList{"ini"} + args);
        finishes(p);
        if (out)
            *out = p.readAllStandardOutput();
        return p.exitCode();
    };
    QByteArray out;
    QCOMPARE(run({"get", "./data/cfg/basic.cfg", "submarine_ammo3", "year0"}, &out), 0);
    QCOMPARE(out, QString("1939年9月\n").toUtf8());
    QCOMPARE(run({"set", "./data/cfg/basic.cfg", "SUBMARINE_AMMO3", "ForeTube02", "5"}), 0);
    QCOMPARE(run({"get", "./data/Cfg/basic.cfg", "SUBMARINE_AMMO3", "ForeTube02"}, &out), 0);
    QCOMPARE(out, QByteArray("5\n"));
    const QByteArray changed = readFile(path);
    QCOMPARE(run({"set", "./data/cfg/basic.cfg", "SUBMARINE_AMMO3", "A", "1\n[X]"}), 1);
    QCOMPARE(run({"set", "./data/cfg/basic.cfg", "SUBMARINE_AMMO3", "A", "ü", "--codepage", "ASCII"}), 1);
    QCOMPARE(run({"get", "./data/cfg/basic.cfg", "S", "A", "--codepage", "NO-SUCH-CODEPAGE"}), 2);
    QCOMPARE(run({"get", "./data/cfg/basic.cfg"}), 2);
    QCOMPARE(readFile(path), changed);
    QCOMPARE(run({"set", "./nofolder/x.cfg", "S", "A", "1"}), 1);
}

void TestCommands::commandRefusesWhatIsNoRegularFile_data()
{
    QTest::addColumn<QString>("kind");
#ifdef Q_OS_UNIX
    QTest::newRow("fifo") << "fifo";
    QTest::newRow("character device") << "device";
#endif
    QTest::newRow("folder") << "folder";
    // On Windows the read-only attribute, on Unix no write permission at all.
    QTest::newRow("read-only file") << "read-only";
}

void TestCommands::commandRefusesWhatIsNoRegularFile()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath("x.cfg");
    const QByteArray bytes = Fixtures::cfg({"[S]", "k=1"});
    if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == "read-only") {
        QVERIFY(writeFile(path, bytes));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
#ifdef Q_OS_WIN
        QVERIFY(GetFileAttributesW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16())) &
                FILE_ATTRIBUTE_READONLY);
#endif
    }
#ifdef Q_OS_UNIX
    else if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    } else if (kind == "device") {
        if (geteuid() != 0)
            QSKIP("only root makes a device node");
        QCOMPARE(::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)), 0); // like /dev/null
    }
    const struct stat before = statOf(path);
#endif
    const Run get = runIni(dir.path(), {"get", "x.cfg", "S", "k"});
    const Run set = runIni(dir.path(), {"set", "x.cfg", "S", "k", "2"});
    if (kind == "read-only") {
        QCOMPARE(get.code, 0); // a read-only file reads as any other
        QCOMPARE(get.out, QByteArray("1\n"));
        QVERIFY2(QString::fromUtf8(set.err).contains("只读"), set.err.constData());
        QCOMPARE(readFile(path), bytes);
    } else {
        QCOMPARE(get.code, 1);
        QVERIFY(!get.err.isEmpty());
    }
    QCOMPARE(set.code, 1);
#ifdef Q_OS_UNIX
    const struct stat after = statOf(path);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_rdev, before.st_rdev);
#else
    QCOMPARE(QFileInfo(path).isDir(), kind == "folder");
    if (kind == "read-only")
        QVERIFY(!QFileInfo(path).isWritable()); // the mark stays
#endif
}

void TestCommands::codePagesThatCannotHoldProfiles_data()
{
    QTest::addColumn<QString>("codePage");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("code"); // of `set`
    QTest::newRow("UTF-7") << "UTF-7" << "中文" << 2;
    QTest::newRow("ISO-2022-CN") << "ISO-2022-CN" << "中文" << 2;
    QTest::newRow("UTF-16") << "UTF-16" << "a" << 2;
#ifdef Q_OS_WIN
    // Windows's code page 932 keeps ASCII's backslash: the code page holds
    // profiles, and the yen sign is what it cannot store.
    QTest::newRow("Shift_JIS: a yen is no backslash") << "SHIFT_JIS" << "¥" << 1;
    // Wine has no code page 54936: a code page the system lacks is refused.
    QTest::newRow("GB18030") << "GB18030" << "中文€" << (IsValidCodePage(54936) ? 0 : 2);
#else
    QTest::newRow("Shift_JIS: a backslash is a yen") << "SHIFT_JIS" << "¥" << 2;
    QTest::newRow("GB18030") << "GB18030" << "中文€" << 0;
#endif
    QTest::newRow("Big5 lacks a simplified character") << "BIG5" << "这" << 1;
    QTest::newRow("CP1252") << "CP1252" << "é€" << 0;
    QTest::newRow("GBK") << "GBK" << "中文" << 0;
}

void TestCommands::codePagesThatCannotHoldProfiles()
{
    QFETCH(QString, codePage);
    QFETCH(QString, value);
    QFETCH(int, code);
    QTemporaryDir dir;
    const QByteArray bytes = Fixtures::cfg({"[S]", "k=1"});
    QVERIFY(writeFile(dir.filePath("x.cfg"), bytes));
    QCOMPARE(runIni(dir.path(), {"set", "--codepage", codePage, "x.cfg", "S", "k", value}).code, code);
    if (code != 0) {
        QCOMPARE(readFile(dir.filePath("x.cfg")), bytes);
        return;
    }
    const Run get = runIni(dir.path(), {"get", "x.cfg", "S", "k", "--codepage=" + codePage});
    QCOMPARE(QString::fromUtf8(get.out), value + "\n");
}

void TestCommands::commandOptionsEndAtDoubleDash()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("x.cfg"), Fixtures::cfg({"[S]", "k=1"})));
    QCOMPARE(runIni(dir.path(), {"set", "x.cfg", "S", "k", "--", "--codepage=x"}).code, 0);
    QCOMPARE(runIni(dir.path(), {"set", "--", "x.cfg", "S", "j", "-qmljsdebugger=x"}).code, 0);
    QCOMPARE(runIni(dir.path(), {"get", "x.cfg", "S", "k"}).out, QByteArray("--codepage=x\n"));
    QCOMPARE(runIni(dir.path(), {"get", "x.cfg", "S", "j"}).out, QByteArray("-qmljsdebugger=x\n"));
    // A value that looks like a switch is a value: stored, never help or an
    // unknown option (a script would take help's exit 0 for a change).
    for (const char *value : {"-h", "--help", "-abc"}) {
        QCOMPARE(runIni(dir.path(), {"set", "x.cfg", "S", "v", value}).code, 0);
        QCOMPARE(runIni(dir.path(), {"get", "x.cfg", "S", "v"}).out, QByteArray(value) + '\n');
    }
    // A missing file, section or key is an empty value.
    const Run missing = runIni(dir.path(), {"get", "none.cfg", "S", "k"});
    QCOMPARE(missing.code, 0);
    QCOMPARE(missing.out, QByteArray("\n"));
}

void TestCommands::windowOptionsAnswerWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out"); // what stdout starts with
    QTest::addColumn<QString>("err"); // what stderr contains
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "用法：saltmere-edit" << "";
    QTest::newRow("-h") << QStringList{"-h"} << 0 << "用法：saltmere-edit" << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "saltmere-edit 1." << "";
    QTest::newRow("bad option") << QStringList{"--no-such"} << 2 << "" << "no-such";
    QTest::newRow("missing value") << QStringList{"--game-dir"} << 2 << "" << "game-dir";
    QTest::newRow("empty value") << QStringList{"--game-dir="} << 2 << "" << "--game-dir 的值不能为空";
    QTest::newRow("empty value apart") << QStringList{"--careers-dir", ""} << 2 << "" << "--careers-dir 的值不能为空";
    QTest::newRow("--version and more") << QStringList{"--version", "extra"} << 2 << "" << "多余的参数：extra";
    QTest::newRow("--help and more") << QStringList{"--help", "extra"} << 2 << "" << "多余的参数：extra";
    QTest::newRow("stray argument") << QStringList{"/no/such/folder"} << 2 << "" << "不是文件夹";
    QTest::newRow("two folders") << QStringList{"/", "/tmp"} << 2 << "" << "多余的参数";
    QTest::newRow("folder and --game-dir") << QStringList{"--game-dir", "/", "/tmp"} << 2 << "" << "多余的参数";
    QTest::newRow("unknown code page") << QStringList{"--codepage", "FOO"} << 2 << "" << "FOO";
    QTest::newRow("code page unfit for profiles") << QStringList{"--codepage", "UTF-16"} << 2 << "" << "UTF-16";
    QTest::newRow("help names the careers folder") << QStringList{"--help"} << 0 << "用法：saltmere-edit" << "";
}

void TestCommands::windowOptionsAnswerWithoutDisplay()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SALTMERE_EDIT), args);
    QVERIFY(finishes(p));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), code);
    const QString stdoutText = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY(out.isEmpty() ? stdoutText.isEmpty() : stdoutText.startsWith(out));
    if (QTest::currentDataTag() == QLatin1String("help names the careers folder"))
        QVERIFY(stdoutText.contains("Saltmere/data/cfg/Careers"));
    QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(err));
}

// A mistake on the command line is told in one line that names it, with
// one line pointing to the help, and nothing is read or changed.
void TestCommands::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("err"); // the whole error output
    const QString help = "请运行 saltmere-edit --help 查看用法\n";
    auto of = [](const char *command) { return QString("请运行 saltmere-edit %1 --help 查看用法\n").arg(command); };
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << "saltmere-edit: 未知的命令：frobnicate\n" + help;
    QTest::newRow("unknown command with options")
        << QStringList{"frobnicate", "--bogus"} << "saltmere-edit: 未知的命令：frobnicate\n" + help;
    QTest::newRow("unknown option") << QStringList{"--bogus"} << "saltmere-edit: 未知的选项：--bogus\n" + help;
    QTest::newRow("unknown option with a value")
        << QStringList{"--bogus=1"} << "saltmere-edit: 未知的选项：--bogus\n" + help;
    QTest::newRow("window option missing its value")
        << QStringList{"--codepage"} << "saltmere-edit: 缺少参数：--codepage NAME\n" + help;
    QTest::newRow("unknown option of a command")
        << QStringList{"fatigue", "off", "--bogus"} << "saltmere-edit fatigue: 未知的选项：--bogus\n" + of("fatigue");
    QTest::newRow("a window option to a command")
        << QStringList{"fatigue", "off", "--update-url", "x"}
        << "saltmere-edit fatigue: 未知的选项：--update-url\n" + of("fatigue");
    QTest::newRow("no verb") << QStringList{"fatigue"} << "saltmere-edit fatigue: 缺少参数：off|on|status\n" + of("fatigue");
    QTest::newRow("unknown verb")
        << QStringList{"fatigue", "sideways"} << "saltmere-edit fatigue: 未知的命令：fatigue sideways\n" + of("fatigue");
    QTest::newRow("second word missing")
        << QStringList{"replace", "armour"} << "saltmere-edit replace: 缺少参数：raise|restore\n" + of("replace");
    QTest::newRow("missing RECORD")
        << QStringList{"crew", "invincible", "王海"} << "saltmere-edit crew: 缺少参数：RECORD\n" + of("crew");
    QTest::newRow("missing BOAT")
        << QStringList{"replace", "speed", "raise"} << "saltmere-edit replace: 缺少参数：BOAT\n" + of("replace");
    QTest::newRow("missing RUN")
        << QStringList{"backups", "restore"} << "saltmere-edit backups: 缺少参数：RUN\n" + of("backups");
    QTest::newRow("missing KEY") << QStringList{"ini", "get", "data/Cfg/basic.cfg", "S"}
                                 << "saltmere-edit ini: 缺少参数：KEY\n" + of("ini");
    QTest::newRow("one argument too many")
        << QStringList{"replace", "torpedo", "raise", "XXI"} << "saltmere-edit replace: 多余的参数：XXI\n" + of("replace");
    QTest::newRow("an empty game folder")
        << QStringList{"fatigue", "off", "--game-dir="} << "saltmere-edit fatigue: 选项 --game-dir 的值不能为空\n" + of("fatigue");
    QTest::newRow("a switch with a value")
        << QStringList{"restore-default", "--help=1"}
        << "saltmere-edit restore-default: 选项 --help 不带值：--help=1\n" + of("restore-default");
    QTest::newRow("a mode that is none")
        << QStringList{"crew", "restore", "王海", "1", "--mode=2"} << "saltmere-edit crew: --mode 只能是 0、1：2\n" + of("crew");
    QTest::newRow("a record that is no number")
        << QStringList{"crew", "restore", "王海", "first"}
        << "saltmere-edit crew: RECORD 是存档列表里的行号，从 1 起：first\n" + of("crew");
    QTest::newRow("no such boat") << QStringList{"replace", "armour", "raise", "VIIZ"}
                                  << "saltmere-edit replace: 没有这种潜艇型号：VIIZ（可以是 IIA IID VIIB VIIC IXB IXC "
                                     "IXD2 XXI）\n" + of("replace");
}

void TestCommands::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, err);
    const auto before = played();
    const Run r = run(args);
    QCOMPARE(r.code, 2);
    QCOMPARE(QString::fromUtf8(r.err), err);
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(played(), before);
    QVERIFY(!QDir(folders().backups()).exists()); // nothing was even kept
}

// A command that succeeds says what the window says for the same action,
// on stdout; output that scripts read stays as it was. A change the disk
// refused, or did not confirm, is never told as a success.
void TestCommands::successIsTold_data()
{
    QTest::addColumn<QStringList>("before"); // a command run first, "" for none
    QTest::addColumn<QStringList>("args");   // "RUN" stands for the newest run
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out"); // a pattern of the whole output
    const QStringList none;
    const QStringList where{"--careers-dir", "../我的生涯"}; // relative to the game folder
    const QStringList off{"fatigue", "off"};
    const QString run = R"(\d+)";
    // Every verb that writes names its history entry after its success.
    const QString entry = "已记录为第 \\d+ 步\n";
    QTest::newRow("fatigue off") << none << off << "" << 0 << "恭喜你现在船员不会疲劳了\n" + entry;
    QTest::newRow("fatigue on") << off << QStringList{"fatigue", "on"} << "" << 0 << "已经恢复默认的疲劳度\n" + entry;
    QTest::newRow("fatigue status") << off << QStringList{"fatigue", "status"} << "" << 0 << "off\n";
    QTest::newRow("crew invincible") << none << QStringList{"crew", "invincible", "王海", "1"} + where << "" << 0
                                     << "船员无敌只代表累计轻微伤害不会死亡\n" + entry;
    QTest::newRow("crew restore") << QStringList{"crew", "invincible", "王海", "1"} + where
                                  << QStringList{"crew", "restore", "王海", "1"} + where << "" << 0 << "已经恢复原始数据\n" + entry;
    QTest::newRow("armour raise") << none << QStringList{"replace", "armour", "raise", "VIIC"} << "" << 0
                                  << "装甲已经加强\n" + entry;
    QTest::newRow("armour restore") << none << QStringList{"replace", "armour", "restore", "viic"} << "" << 0
                                    << "已经恢复默认装甲\n" + entry;
    QTest::newRow("speed raise") << none << QStringList{"replace", "speed", "raise", "XXI"} << "" << 0 << "修改成功\n" + entry;
    QTest::newRow("speed restore") << none << QStringList{"replace", "speed", "restore", "XXI"} << "" << 0
                                   << "恢复成功\n" + entry;
    QTest::newRow("torpedo raise") << none << QStringList{"replace", "torpedo", "raise"} << "" << 0
                                   << "鱼雷威力已加强，请小心使用鱼雷\n" + entry;
    QTest::newRow("torpedo restore") << none << QStringList{"replace", "torpedo", "restore"} << "" << 0
                                     << "已经恢复鱼雷威力\n" + entry;
    QTest::newRow("restore-default") << off << QStringList{"restore-default"} << "" << 0
                                     << "已经恢复默认的Basic.cfg文件\n" + entry;
    QTest::newRow("backups list") << off << QStringList{"backups", "list"} << "" << 0 << run + "\t1\n";
    QTest::newRow("backups list RUN") << off << QStringList{"backups", "list", "RUN"} << "" << 0
                                      << R"(game:data/Cfg/basic\.cfg\t\d+\n)";
    QTest::newRow("backups restore") << off << QStringList{"backups", "restore", "RUN"} << "" << 0
                                     << "已经恢复 1 个文件\n" + entry;
    QTest::newRow("backups restore, a file named twice")
        << off << QStringList{"backups", "restore", "RUN", "game:data/Cfg/basic.cfg", "game:data/Cfg/basic.cfg"} << ""
        << 0 << "已经恢复 1 个文件\n" + entry;
    QTest::newRow("backups diff") << off << QStringList{"backups", "diff", "RUN"} << "" << 0
                                  << R"((game\tdata/Cfg/basic\.cfg\t[^\t\n]*\t[^\t\n]*\t[^\t\n]*\t[^\t\n]*\n)+)";
    QTest::newRow("ini set") << none << QStringList{"ini", "set", "data/Cfg/basic.cfg", "新的", "名字", "甲"} << ""
                             << 0 << "修改成功\n" + entry;
    QTest::newRow("ini get") << QStringList{"ini", "set", "data/Cfg/basic.cfg", "新的", "名字", "甲"}
                             << QStringList{"ini", "get", "data/Cfg/basic.cfg", "新的", "名字"} << "" << 0 << "甲\n";
    // The change refused: nothing said of success, as the window shows none.
    QTest::newRow("a rename that fails") << none << off << "fail:1:EIO:rename:" << 1 << "";
    QTest::newRow("ini set, a rename that fails")
        << none << QStringList{"ini", "set", "data/Cfg/basic.cfg", "新的", "名字", "甲"} << "fail:1:EIO:rename:" << 1
        << "";
    QTest::newRow("a restore whose rename fails")
        << off << QStringList{"backups", "restore", "RUN"} << "fail:1:EIO:rename:" << 1 << "";
    // Renamed, then the folder's flush fails: changed, unconfirmed.
    const QString flush = "fail:1:EIO:foldersync:" + game() + "/data/Cfg";
    QTest::newRow("the folder not flushed") << none << off << flush << 3 << "";
    QTest::newRow("ini set, the folder not flushed")
        << none << QStringList{"ini", "set", "data/Cfg/basic.cfg", "新的", "名字", "甲"} << flush << 3 << "";
}

void TestCommands::successIsTold()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, args);
    QFETCH(QString, fault);
    QFETCH(int, code);
    QFETCH(QString, out);
    if (!before.isEmpty())
        QCOMPARE(run(before).code, 0);
    const QStringList runs = QString::fromUtf8(run({"backups", "list"}).out).split('\n', Qt::SkipEmptyParts);
    for (QString &a : args)
        if (a == "RUN")
            a = runs.value(0).section('\t', 0, 0);
    const Run r = run(args, fault);
    QCOMPARE(r.code, code);
    const QString printed = QString::fromUtf8(r.out);
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(out)).match(printed).hasMatch(), r.out.constData());
    if (code == 0)
        QVERIFY2(r.err.isEmpty(), r.err.constData());
    else
        QVERIFY(!r.err.isEmpty());
}

// A read or a write that fails names its file and gives the reason in the
// player's words, whatever step it was: never the system's English alone,
// never an empty name.
void TestCommands::failuresNameTheFileInChinese_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("file"); // relative to the game folder
    QTest::addColumn<QString>("reason");
    const QString cfg = "data/Cfg/basic.cfg";
    const QString io = "读写错误（磁盘或设备故障）";
    QTest::newRow("ini get, a read that fails")
        << QStringList{"ini", "get", cfg, "S", "k"} << "fail:1:EIO:read:basic.cfg" << cfg << io;
    QTest::newRow("ini set, a read that fails")
        << QStringList{"ini", "set", cfg, "S", "k", "1"} << "fail:1:EIO:read:basic.cfg" << cfg << io;
    QTest::newRow("fatigue off, a read that fails")
        << QStringList{"fatigue", "off"} << "fail:1:EIO:read:basic.cfg" << cfg << io;
    QTest::newRow("torpedo raise, a block that cannot be read")
        << QStringList{"replace", "torpedo", "raise"} << "fail:1:EIO:read:torpedo" << "data/Library/torpedo" << io;
    QTest::newRow("fatigue off, a rename that fails")
        << QStringList{"fatigue", "off"} << "fail:1:EIO:rename:basic.cfg" << cfg << io;
    QTest::newRow("fatigue off, the disk full")
        << QStringList{"fatigue", "off"} << "fail:1:ENOSPC:write:basic.cfg" << cfg << "磁盘已满";
}

void TestCommands::failuresNameTheFileInChinese()
{
    QFETCH(QStringList, args);
    QFETCH(QString, fault);
    QFETCH(QString, file);
    QFETCH(QString, reason);
    const auto before = played();
    const Run r = run(args, fault);
    const QString err = QString::fromUtf8(r.err);
    QCOMPARE(r.code, 1);
    QVERIFY2(err.contains(QDir::toNativeSeparators(QDir(game()).filePath(file))), qPrintable(err));
    QVERIFY2(err.contains(reason), qPrintable(err));
    for (const char *english : {"Input/output", "No space", "I/O"})
        QVERIFY2(!err.contains(QLatin1String(english)), qPrintable(err));
    QCOMPARE(played(), before);
}

// A folder the window would only show is not written by a command either,
// also when the command runs as root, who could write there anyway.
void TestCommands::aFolderTheWindowOnlyShowsIsNotWritten_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("fatigue off") << QStringList{"fatigue", "off"};
    QTest::newRow("restore-default") << QStringList{"restore-default"};
}

void TestCommands::aFolderTheWindowOnlyShowsIsNotWritten()
{
    QFETCH(QStringList, args);
    const QString cfgFolder = QDir(game()).filePath("data/Cfg");
#ifdef Q_OS_WIN
    // Under Program Files only an administrator may add a file: the system
    // answers the probe with "access denied" (5), as a test cannot make it.
    const QString fault = "fail:1:5:open:" + cfgFolder + "/.saltmere-probe";
    const QString why = "需要管理员权限才能写入";
#else
    const QString fault;
    const QFile::Permissions writable = QFileInfo(cfgFolder).permissions();
    QVERIFY(QFile::setPermissions(cfgFolder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                                 QFile::ReadOther | QFile::ExeOther));
    const std::unique_ptr<void, std::function<void(void *)>> restore(
        &m_dir, [&](void *) { QFile::setPermissions(cfgFolder, writable); });
    const QString why = "文件夹是只读的";
#endif
    const auto before = played();
    const Run r = run(args, fault);
    QCOMPARE(r.code, 1);
    const QString err = QString::fromUtf8(r.err);
    QVERIFY2(err.contains("只能查看") && err.contains(QDir::toNativeSeparators(cfgFolder)) && err.contains(why),
             qPrintable(err));
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(played(), before);
}

// A name in bytes that are no UTF-8 (a GBK name on a Chinese Linux desktop)
// cannot be taken as it is: refused, never written under a name of
// replacement characters nor read as another file. Windows hands over its
// arguments as Unicode, the names' own form: nothing there to refuse.
void TestCommands::aNameThatIsNoUtf8IsRefused_data()
{
    QTest::addColumn<QString>("args"); // for the shell; $N is the GBK name "你.cfg"
    QTest::newRow("ini set") << "ini set \"$N\" S k 1";
    QTest::newRow("ini get") << "ini get \"$N\" S k";
    QTest::newRow("a careers folder") << "crew invincible 王海 1 --careers-dir \"$N\"";
    QTest::newRow("the window's game folder") << "--game-dir \"$N\"";
}

void TestCommands::aNameThatIsNoUtf8IsRefused()
{
#ifdef Q_OS_WIN
    // Its form there: a Chinese name is taken as the system gives it.
    QFETCH(QString, args);
    if (!args.startsWith("ini set"))
        return;
    QCOMPARE(run({"ini", "set", "你.cfg", "S", "k", "1"}).code, 0);
    QCOMPARE(Fixtures::readFile(game() + "/你.cfg"), QByteArray("[S]\r\nk=1\r\n"));
#else
    QFETCH(QString, args);
    const QByteArray name = "\xC4\xE3.cfg"; // 你 in GBK
    QVERIFY(Fixtures::writeFile(game() + "/other.cfg", "[S]\r\nk=1\r\n"));
    const auto before = Fixtures::snapshot(m_dir.path());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SALTMERE_DATA_DIR", folders().data());
    env.insert("LC_ALL", "C.UTF-8");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(game());
    p.start("/bin/sh", {"-c", "N=$(printf '\\304\\343.cfg'); exec \"$0\" " + args, QStringLiteral(SALTMERE_EDIT)});
    const Run r = finish(p);
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains("不是 UTF-8") && r.err.contains("\\xc4\\xe3.cfg"), r.err.constData());
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(Fixtures::snapshot(m_dir.path()), before);
    QVERIFY(!QFileInfo::exists(QFile::decodeName(QFile::encodeName(game()) + "/" + name)));
#endif
}

QTEST_GUILESS_MAIN(TestCommands)
#include "test_commands.moc"
