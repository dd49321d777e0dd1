// Locks between writers, and files that other programs hold for a moment.
#include "actions/told.h"
#include "storage/fileio.h"
#include "storage/gamelock.h"
#include "storage/sysfile.h"
#include "support/fixtures.h"

#include <QtTest>

#ifdef _WIN32
#include <windows.h>

#include <thread>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

class TestLocks : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString locks() const { return m_dir.filePath("locks"); }
    QString folder(const QString &name) const { return m_dir.filePath(name); }

    Result<GameLock> take(const QStringList &folders, const QString &doing, int *waits = nullptr) const
    {
        return GameLock::take(locks(), folders, doing,
                              [waits](const QString &, const std::optional<GameLock::Holder> &) {
                                  if (waits)
                                      ++*waits;
                              });
    }

    // The number of a process that has ended: this test, asked only to list
    // its functions.
    static qint64 endedProcess()
    {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {"-functions"});
        const qint64 pid = p.processId();
        Fixtures::finishes(p);
        return pid;
    }

private slots:
    void init()
    {
        QDir(m_dir.path()).removeRecursively();
        for (const char *name : {"game", "careers", "other"})
            QVERIFY(QDir().mkpath(m_dir.filePath(name)));
    }

    // A folder has one lock file however it is named; two folders have two.
    void oneFolderOneLockFile_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("same");
        QTest::newRow("trailing separator") << "game" << "game/" << true;
        QTest::newRow("through its parent") << "game" << "careers/../game" << true;
        QTest::newRow("another folder") << "game" << "careers" << false;
        QTest::newRow("missing folders") << "gone/a" << "gone/b" << false;
#ifdef _WIN32
        QTest::newRow("other case") << "game" << "GAME" << true;
#else
        QTest::newRow("through a link") << "game" << "link" << true;
#endif
    }

    void oneFolderOneLockFile()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, same);
#ifndef _WIN32
        QVERIFY(QFile::link(folder("game"), folder("link")));
#endif
        QCOMPARE(GameLock::lockFile(locks(), folder(first)) == GameLock::lockFile(locks(), folder(second)), same);
    }

    // A second writer is told that it waits, then refused after the bound,
    // with who holds the lock as the holder wrote it; the first writer's
    // words stay readable while it holds the lock.
    void aSecondWriterIsRefusedAndToldWhoHolds()
    {
        auto first = take({folder("game"), folder("careers")}, "replace torpedo raise");
        QVERIFY(first);
        const auto holder = GameLock::holder(locks(), folder("careers"));
        QVERIFY(holder);
        QCOMPARE(holder->process, SysFile::currentProcess());
        QCOMPARE(holder->doing, QString("replace torpedo raise"));
        QVERIFY(holder->since.isValid());
        int waits = 0;
        const auto refused = take({folder("careers") + "/"}, "fatigue off", &waits);
        QVERIFY(!refused);
        QCOMPARE(waits, 1);
        QCOMPARE(refused.error().kind, Error::Kind::Busy);
        QCOMPARE(refused.error().file, folder("careers") + "/");
        QVERIFY(refused.error().holder);
        QCOMPARE(refused.error().holder->process, SysFile::currentProcess());
        QVERIFY(holderText(*refused.error().holder).contains("replace torpedo raise"));
        // Let go, the lock is free at once, and names nobody.
        first->release();
        QVERIFY(!GameLock::holder(locks(), folder("careers")));
        waits = 0;
        auto second = take({folder("careers")}, "fatigue off", &waits);
        QVERIFY(second);
        QCOMPARE(waits, 0);
        QCOMPARE(GameLock::holder(locks(), folder("careers"))->doing, QString("fatigue off"));
    }

    // A lock file is a file in the data folder like any other: what another
    // program wrote in it reaches a box or a terminal without its control
    // characters.
    void aHolderSaysNoControlCharacters()
    {
        QDir().mkpath(locks());
        // Named for a process that runs (this one): one that has ended is
        // never named.
        const QByteArray me = QByteArray::number(SysFile::currentProcess());
        QVERIFY(Fixtures::writeFile(GameLock::lockFile(locks(), folder("game")),
                                    "saltmere-edit lock 1\n" + me + "\nevil\x1b[2J\x07\n2026-12-17T10:00:00\nfatigue\roff\x1b]0;x\n"));
        const auto holder = GameLock::holder(locks(), folder("game"));
        QVERIFY(holder);
        QCOMPARE(holder->process, SysFile::currentProcess());
        QCOMPARE(holder->program, QString("evil?[2J?"));
        QCOMPARE(holder->doing, QString("fatigue?off?]0;x"));
    }

    // A writer refused at one folder holds none of the others: whatever order
    // the folders were named in, no half-taken set blocks a third writer.
    void aRefusedWriterHoldsNothing_data()
    {
        QTest::addColumn<QStringList>("asked");
        QTest::newRow("held one first") << QStringList{"careers", "game", "other"};
        QTest::newRow("held one last") << QStringList{"other", "game", "careers"};
    }

    void aRefusedWriterHoldsNothing()
    {
        QFETCH(QStringList, asked);
        auto first = take({folder("careers")}, "first");
        QVERIFY(first);
        QStringList folders;
        for (const QString &name : asked)
            folders << folder(name);
        const auto refused = take(folders, "second");
        QVERIFY(!refused);
        QCOMPARE(refused.error().kind, Error::Kind::Busy);
        QCOMPARE(refused.error().file, folder("careers"));
        int waits = 0;
        QVERIFY(take({folder("game"), folder("other")}, "third", &waits));
        QCOMPARE(waits, 0);
    }

    // Another program holds the lock, where an editor that has ended left
    // its words (a crash): the refusal names no holder rather than the dead
    // one.
    void aHolderThatHasEndedIsNotNamed()
    {
        QDir().mkpath(locks());
        const QString file = GameLock::lockFile(locks(), folder("game"));
        const qint64 gone = endedProcess();
        QVERIFY(Fixtures::writeFile(file, "saltmere-edit lock 1\n" + QByteArray::number(gone) +
                                              "\nsaltmere-edit\n2026-12-17T10:00:00\nfatigue off\n"));
        QVERIFY(!GameLock::holder(locks(), folder("game")));
        // The other program: a lock of its own on the file, as the system
        // keeps it.
#ifdef _WIN32
        HANDLE other = CreateFileW(QDir::toNativeSeparators(file).toStdWString().c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        QVERIFY(other != INVALID_HANDLE_VALUE);
        OVERLAPPED at = {};
        at.OffsetHigh = 1;
        QVERIFY(LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at));
#else
        const int other = ::open(QFile::encodeName(file).constData(), O_RDWR);
        QVERIFY(other >= 0);
        QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);
#endif
        const auto refused = take({folder("game")}, "x");
#ifdef _WIN32
        CloseHandle(other);
#else
        ::close(other);
#endif
        QVERIFY(!refused);
        QCOMPARE(refused.error().kind, Error::Kind::Busy);
        QVERIFY(!refused.error().holder);
    }

    // One folder named twice is locked once, not waited for by its own taker;
    // empty names (no careers folder) are left out.
    void aFolderNamedTwiceIsLockedOnce()
    {
        int waits = 0;
        auto lock = take({folder("game"), QString(), folder("game") + "/"}, "x", &waits);
        QVERIFY(lock);
        QVERIFY(lock->held());
        QCOMPARE(waits, 0);
    }

#ifndef _WIN32
    // A lock file that someone replaced with something else is not used:
    // not followed through a link, not opened as a pipe.
    void aLockFileThatIsNotAFileIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link") << "link";
        QTest::newRow("folder") << "folder";
        QTest::newRow("pipe") << "pipe";
    }

    void aLockFileThatIsNotAFileIsRefused()
    {
        QFETCH(QString, kind);
        QVERIFY(QDir().mkpath(locks()));
        const QString file = GameLock::lockFile(locks(), folder("game"));
        const QString target = folder("other/target");
        if (kind == "link")
            QVERIFY(QFile::link(target, file));
        else if (kind == "folder")
            QVERIFY(QDir().mkpath(file));
        else
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        const auto refused = take({folder("game")}, "x");
        QVERIFY(!refused);
        QVERIFY(refused.error().kind != Error::Kind::Busy);
        QVERIFY(refused.error().code != 0);
        QCOMPARE(refused.error().file, file);
        // Said in the player's words, naming what is wrong with it.
        const QString what = kind == "link" ? "链接" : kind == "folder" ? "文件夹" : "管道";
        const QString reason = reasonText(refused.error());
        QVERIFY2(reason.contains(what) && reason.contains("锁文件"), qPrintable(reason));
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(!GameLock::holder(locks(), folder("game")));
    }
#endif

    // A file another program keeps locked is waited for within the bound,
    // then refused naming the file; the lock's holder keeps it.
    void aLockedFileIsRefusedAfterTheWait()
    {
        const QString path = folder("game/x.cfg");
        QVERIFY(Fixtures::writeFile(path, "a=1\r\n"));
        FileLock held;
        QVERIFY(readAndLock(path, 1024, &held, StorageFolders(folder("data"))));
        FileLock second;
        const auto refused = readAndLock(path, 1024, &second, StorageFolders(folder("data")));
        QVERIFY(!refused);
        QCOMPARE(reasonText(refused.error()), "文件被另一个程序锁定：" + QDir::toNativeSeparators(path));
        QCOMPARE(refused.error().file, path);
        held = FileLock();
        const auto bytes = readAndLock(path, 1024, &second, StorageFolders(folder("data")));
        QVERIFY2(bytes, qPrintable(bytes ? QString() : reasonText(bytes.error())));
        QCOMPARE(*bytes, QByteArray("a=1\r\n"));
    }

#ifdef _WIN32
    // The game, a scanner or a backup tool holds a file open without sharing
    // it: a read, a save and a change of two files wait for it about a
    // second. Held for part of that, the change is made; held all along, it
    // fails naming the file and the cause, and every file is as it was.
    void aFileHeldByAnotherProgram_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("letGo"); // the other program closes it after a moment
        for (const bool letGo : {true, false}) {
            const char *when = letGo ? "for a moment" : "all along";
            for (const char *call : {"read", "save", "two files", "remove"})
                QTest::addRow("%s, held %s", call, when) << QString::fromLatin1(call) << letGo;
        }
    }

    void aFileHeldByAnotherProgram()
    {
        QFETCH(QString, call);
        QFETCH(bool, letGo);
        const QString first = folder("game/a.cfg"), path = folder("game/b.cfg");
        QVERIFY(Fixtures::writeFile(first, "a old"));
        QVERIFY(Fixtures::writeFile(path, "b old"));
        HANDLE h = CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(), GENERIC_READ, 0, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        QVERIFY(h != INVALID_HANDLE_VALUE);
        // The other program's moment: it lets go while the call waits.
        std::thread other;
        if (letGo)
            other = std::thread([h] {
                Sleep(200);
                CloseHandle(h);
            });
        QString error, failedFile;
        if (call == "read") {
            const auto bytes = readWholeFile(path, 1024);
            QCOMPARE(bytes.ok(), letGo);
            if (bytes)
                QCOMPARE(*bytes, QByteArray("b old"));
            else
                error = reasonText(bytes.error());
            failedFile = path;
        } else if (call == "save") {
            if (const auto saved = saveFileAtomically(path, "b new"); saved.failed())
                error = reasonText(saved.error());
            failedFile = path;
        } else if (call == "remove") {
            if (const auto removed = SysFile::remove(path); removed.failed())
                error = systemReason(removed.error().code);
            failedFile = path;
        } else {
            // The old bytes given: the held file is first met at its rename,
            // after the first file was replaced, which is then put back.
            const std::vector<FileReplacement> files{{first, "a new", QByteArray("a old")},
                                                     {path, "b new", QByteArray("b old")}};
            if (const auto replaced = replaceFilesAtomically(files, StorageFolders(folder("data"))); replaced.failed()) {
                error = reasonText(replaced.error());
                failedFile = replaced.error().file;
            }
        }
        if (letGo)
            other.join();
        else
            CloseHandle(h);
        if (letGo) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            if (call == "remove")
                QVERIFY(!QFileInfo::exists(path));
            else if (call != "read")
                QCOMPARE(Fixtures::readFile(path), QByteArray("b new"));
            if (call == "two files")
                QCOMPARE(Fixtures::readFile(first), QByteArray("a new"));
            return;
        }
        QVERIFY2(error.contains("文件正被其他程序使用（游戏是否还在运行？）"), qPrintable(error));
        QCOMPARE(failedFile, path);
        QCOMPARE(Fixtures::readFile(path), QByteArray("b old"));
        QCOMPARE(Fixtures::readFile(first), QByteArray("a old"));
        // Nothing of the change is left beside the files.
        QCOMPARE(QDir(folder("game")).entryList(QDir::Files | QDir::Hidden), QStringList({"a.cfg", "b.cfg"}));
    }

    // Access denied on a file marked read-only is the player's word, not a
    // file held by another program: it keeps its own code and reason.
    void aReadOnlyFileIsNotWaitedFor()
    {
        const QString path = folder("game/b.cfg");
        QVERIFY(Fixtures::writeFile(path, "b old"));
        QVERIFY(SetFileAttributesW(QDir::toNativeSeparators(path).toStdWString().c_str(), FILE_ATTRIBUTE_READONLY));
        const auto removed = SysFile::remove(path);
        QVERIFY(removed.failed());
        QCOMPARE(removed.error().code, int(ERROR_ACCESS_DENIED));
        SetFileAttributesW(QDir::toNativeSeparators(path).toStdWString().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
#endif
};

QTEST_GUILESS_MAIN(TestLocks)
#include "test_locks.moc"
