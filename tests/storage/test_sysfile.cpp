// The calls into the system: what a failed one tells its caller, and what
// it leaves on the disk.
#include "storage/faults.h"
#include "storage/sysfile.h"

#include <QtTest>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

namespace {
using Call = StorageFaults::Call;

// The kind of call the hook fails, with a code no system gives.
Call failing = Call::Open;
constexpr int injected = 4242;
// Every call of the chosen kind fails, whatever its path; for the other kinds 0 means no failure,
// so the steps before the chosen one really happen on the disk.
int failOne(Call call, const QString &) { return call == failing ? injected : 0; }

#ifdef _WIN32
// The same three outcomes in each system's own numbering, so that the rows of
// theSystemsCodeIsKept_data() are written once for both.
constexpr int fileExists = ERROR_FILE_EXISTS;
constexpr int notFound = ERROR_FILE_NOT_FOUND;
constexpr int notAFolder = ERROR_DIRECTORY;
#else
constexpr int fileExists = EEXIST;
constexpr int notFound = ENOENT;
constexpr int notAFolder = ENOTDIR;
#endif
} // namespace

// Lets addColumn() and QFETCH carry these enums; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(StorageFaults::Call)
Q_DECLARE_METATYPE(SysFile::Kind)

class TestSysFile : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // A failed check in here marks the test as failed but returns only from makeFile(), so the
    // caller still runs on.
    static void makeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }

    // The call a row names, on the files "old" (there, unless the row took
    // it away) and "new" (not there, unless the row made it) and the folder
    // they are in; only whether it failed, and why.
    Result<void> run(const QString &call)
    {
        const QString old = path("old"), fresh = path("new");
        // Drops the value and keeps success or the error, so that calls returning a handle or a
        // count fit the one return type.
        auto only = [](const auto &result) { return result ? Result<void>() : Result<void>(result.error()); };
        if (call == "writeNew")
            return SysFile::writeNew(fresh, "bytes", old);
        if (call == "createLocked") {
            const auto handle = SysFile::createLocked(fresh, "bytes");
            // A call that succeeds against expectation must not keep the file open into the next
            // row; the result is still readable after the close.
            if (handle)
                SysFile::close(*handle);
            return only(handle);
        }
        if (call == "replace")
            return SysFile::replace(old, fresh);
        if (call == "syncFolder")
            return SysFile::syncFolder(m_dir.path());
        if (call == "remove")
            return SysFile::remove(old);
        if (call == "makeFolders")
            return SysFile::makeFolders(fresh + "/below");
        if (call == "makeFolders new")
            return SysFile::makeFolders(fresh);
        if (call == "openLocked") {
            const auto handle = SysFile::openLocked(old);
            if (handle)
                SysFile::close(*handle);
            return only(handle);
        }
        // What is left is "openRead", "openRead new" and "readAt", which needs an open file first.
        // A failed open ends all three here.
        const auto fd = SysFile::openRead(call == "openRead new" ? fresh : old);
        if (!fd)
            return fd.error();
        QFile in; // closes it
        // Cause::Said differs from the Cause::System that both callers compare with, so trouble in
        // QFile itself cannot pass for a failure of SysFile.
        if (!in.open(*fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            return Error::of(Error::Kind::Read, old, Error::Cause::Said);
        if (call.startsWith("openRead"))
            return {};
        // One byte fewer than the nine of "old bytes", so the file can fill the buffer from offset
        // 0.
        char into[8];
        return only(SysFile::readAt(*fd, old, 0, into, sizeof into));
    }

private slots:
    // Runs before every row. The folder lives as long as the test object, so a "new" made by one
    // row would otherwise still be there for the next; removeRecursively() takes the folder too,
    // hence mkpath().
    void init()
    {
        QDir(m_dir.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_dir.path()));
        makeFile(path("old"), "old bytes");
    }

    void cleanup() { StorageFaults::setHook(nullptr); }

    // Whichever step of a call fails, the caller learns the file, the code
    // and whether it was a read; a new file is never left half written.
    void aFailedCallNamesItsFileAndCode_data()
    {
        // "call" is a name run() knows, "step" the kind the hook fails, "file" the path the error
        // must name (empty for the folder itself), "read" whether the error's kind is Read, and
        // "left" the folder's whole content afterwards.
        QTest::addColumn<QString>("call");
        QTest::addColumn<Call>("step");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QStringList>("left");
        const QStringList old{"old"};
        QTest::newRow("writeNew: open") << "writeNew" << Call::Open << "new" << false << old;
        // Here the open goes through and the write gets 4242, yet only "old" may be left:
        // writeNew() has to take its own begun file away again.
        QTest::newRow("writeNew: write") << "writeNew" << Call::Write << "new" << false << old;
        QTest::newRow("writeNew: flush") << "writeNew" << Call::Sync << "new" << false << old;
        QTest::newRow("createLocked: open") << "createLocked" << Call::Open << "new" << false << old;
        QTest::newRow("createLocked: lock") << "createLocked" << Call::Lock << "new" << false << old;
        QTest::newRow("createLocked: write") << "createLocked" << Call::Write << "new" << false << old;
        QTest::newRow("createLocked: flush") << "createLocked" << Call::Sync << "new" << false << old;
        QTest::newRow("replace") << "replace" << Call::Rename << "new" << false << old;
        QTest::newRow("syncFolder") << "syncFolder" << Call::FolderSync << "" << false << old;
        QTest::newRow("remove") << "remove" << Call::Remove << "old" << false << old;
        // Both levels are missing, but the error has to name the full path asked for, and no "new"
        // may stay behind.
        QTest::newRow("makeFolders") << "makeFolders" << Call::MakeFolder << "new/below" << false << old;
        QTest::newRow("openRead") << "openRead" << Call::Open << "old" << true << old;
        QTest::newRow("readAt") << "readAt" << Call::Read << "old" << true << old;
        QTest::newRow("openLocked: open") << "openLocked" << Call::Open << "old" << true << old;
        QTest::newRow("openLocked: lock") << "openLocked" << Call::Lock << "old" << true << old;
    }

    void aFailedCallNamesItsFileAndCode()
    {
        QFETCH(QString, call);
        QFETCH(Call, step);
        QFETCH(QString, file);
        QFETCH(bool, read);
        QFETCH(QStringList, left);
        failing = step;
        StorageFaults::setHook(failOne);
        const Result<void> done = run(call);
        // Lifted before the checks, since each of them returns from the test when it fails.
        StorageFaults::setHook(nullptr);
        QVERIFY(done.failed());
        QCOMPARE(done.error().file, file.isEmpty() ? m_dir.path() : path(file));
        QCOMPARE(done.error().code, injected);
        QCOMPARE(done.error().cause, Error::Cause::System);
        QCOMPARE(done.error().kind, read ? Error::Kind::Read : Error::Kind::Write);
        // Hidden entries are listed too, so a leftover temporary file with a dot name would show.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), left);
        // Nine is the length of "old bytes"; the five of "bytes" or a zero would mean that the
        // failed call had touched the old file.
        QCOMPARE(QFileInfo(path("old")).size(), qint64(9));
    }

    // A failure the system reports keeps the system's own code.
    void theSystemsCodeIsKept_data()
    {
        // "before" says what to change ahead of the call: "new made" puts a file at "new", "old
        // gone" deletes "old", empty leaves the folder as init() made it.
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("code");
        QTest::newRow("writeNew over a file") << "writeNew" << "new made" << fileExists;
        QTest::newRow("createLocked over a file") << "createLocked" << "new made" << fileExists;
        // Not fileExists, although a plain mkdir() answers EEXIST for any path already taken: the
        // caller is to learn that a file is in the way.
        QTest::newRow("makeFolders where a file is") << "makeFolders new" << "new made" << notAFolder;
        QTest::newRow("openRead of nothing") << "openRead new" << "" << notFound;
        QTest::newRow("replace of nothing") << "replace" << "old gone" << notFound;
        QTest::newRow("openLocked of nothing") << "openLocked" << "old gone" << notFound;
    }

    void theSystemsCodeIsKept()
    {
        QFETCH(QString, call);
        QFETCH(QString, before);
        QFETCH(int, code);
        if (before == "new made")
            makeFile(path("new"), "there before");
        else if (before == "old gone")
            QVERIFY(QFile::remove(path("old")));
        // No hook is set in this test, so the code comes from a real failure.
        const Result<void> done = run(call);
        QVERIFY(done.failed());
        QCOMPARE(done.error().code, code);
        QCOMPARE(done.error().cause, Error::Cause::System);
    }

    // Only a file or a folder on the way that is not there is missing; the
    // plain probe answers as the look does.
    void lookTellsWhatIsThere_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<SysFile::Kind>("kind");
        QTest::newRow("a file") << "old" << SysFile::Kind::Regular;
        QTest::newRow("a folder") << "" << SysFile::Kind::Folder;
        QTest::newRow("nothing") << "new" << SysFile::Kind::Missing;
        // Windows has a separate code for a missing parent, ERROR_PATH_NOT_FOUND; it has to come
        // out as Missing as well.
        QTest::newRow("below nothing") << "new/below" << SysFile::Kind::Missing;
    }

    void lookTellsWhatIsThere()
    {
        QFETCH(QString, name);
        QFETCH(SysFile::Kind, kind);
        const QString at = name.isEmpty() ? m_dir.path() : path(name);
        const auto seen = SysFile::look(at);
        // Missing is an answer and not an error, so look() must succeed in every row before its
        // value is read.
        QVERIFY(seen.ok());
        QCOMPARE(*seen, kind);
        QCOMPARE(SysFile::probe(at), kind);
    }

    // Removing what is not there is what was asked for.
    void removingNothingIsDone() { QVERIFY(SysFile::remove(path("new")).ok()); }
};

// No window is needed, so a QCoreApplication will do. The .moc is included below because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestSysFile)
#include "test_sysfile.moc"
