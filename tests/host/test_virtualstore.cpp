// Game files that Windows keeps as copies in the user's VirtualStore: the
// game reads the copy, so the editor reads, shows, keeps and writes it.
// Everywhere but on Windows the store is made up by the test (the mapping is
// plain path logic); on Windows the game lies in the real Program Files
// (x86) and the copy in the real VirtualStore, both removed at the end.
#include "actions/basecfg.h"
#include "actions/gameedit.h"
#include "actions/gamefiles.h"
#include "actions/restore.h"
#include "app/form1.h"
#include "app/startup.h"
#include "demo/demodata.h"
#include "cli/commandline.h"
#include "host/gamefolder.h"
#include "actions/recovery.h"
#include "host/gameplace.h"
#include "host/settings.h"
#include "host/virtualstorefolders.h"
#include "storage/gamepaths.h"
#include "storage/journal.h"
#include "storage/sysfile.h"
#include "storage/virtualstore.h"
#include "support/fixtures.h"
#include "support/player.h"
#include "support/program.h"
#include "support/recordingboxes.h"
#include "ui_form1.h"

#include <QRegularExpression>
#include <QUuid>
#include <QtTest>

#include <functional>
#include <memory>

#ifdef _WIN32
#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#endif

namespace {
const CodePage gbk = *CodePage::byName("GBK");

// The fatigue marker of the base configuration, set to `value`.
QByteArray withMarker(const QByteArray &cfg, const QByteArray &value)
{
    QByteArray out = cfg;
    static const QRegularExpression line(QStringLiteral("SpecificFactor60=[^\\r\\n]*"));
    const auto m = line.match(QString::fromLatin1(cfg));
    if (!m.hasMatch())
        return QByteArray();
    return out.replace(m.capturedStart(), m.capturedLength(), "SpecificFactor60=" + value);
}

#ifdef _WIN32
QString knownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    QString out;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)) && path)
        out = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    CoTaskMemFree(path);
    return out;
}
#endif

// A demo game in a folder whose writes Windows redirects, with the store
// those writes go to, as yet without a copy of any file.
class Place {
public:
    Place() = default;
    Place(const Place &) = delete;
    Place &operator=(const Place &) = delete;
    ~Place()
    {
        // Deepest first; the store's own folders only when this test made them.
        for (auto it = m_made.crbegin(); it != m_made.crend(); ++it)
            it->second ? void(QDir(it->first).removeRecursively()) : void(QDir().rmdir(it->first));
    }

    // An empty text, or why the place could not be made.
    QString make()
    {
        if (!m_temp.isValid())
            return QStringLiteral("no temporary folder");
        careers = m_temp.filePath(QStringLiteral("careers"));
        data = m_temp.filePath(QStringLiteral("data"));
#ifdef _WIN32
        const QString programs = knownFolder(FOLDERID_ProgramFilesX86);
        const QString local = knownFolder(FOLDERID_LocalAppData);
        if (programs.isEmpty() || local.isEmpty())
            return QStringLiteral("no Program Files (x86) or LocalAppData folder");
        const QString unique = QStringLiteral("saltmere-virtualstore-") + QUuid::createUuid().toString(QUuid::Id128);
        gameDir = programs + u'/' + unique;
        root = local + QStringLiteral("/VirtualStore");
        // The store and its Program Files (x86) may be there already: only
        // what this test adds goes at the end.
        const QString below = programs.mid(2); // without the drive
        for (const QString &folder : {root, root + below})
            if (!QFileInfo(folder).isDir()) {
                if (!QDir().mkpath(folder))
                    return QStringLiteral("cannot make ") + folder;
                m_made.emplace_back(folder, false);
            }
        m_made.emplace_back(gameDir, true);
        m_made.emplace_back(root + below + u'/' + unique, true);
        store = VirtualStoreFolders::find();
#else
        gameDir = m_temp.filePath(QStringLiteral("Program Files (x86)/Saltmere"));
        root = m_temp.filePath(QStringLiteral("Local/VirtualStore"));
        if (!QDir().mkpath(root))
            return QStringLiteral("cannot make ") + root;
        store = VirtualStore(root, {m_temp.filePath(QStringLiteral("Program Files (x86)"))});
#endif
        mirror = store.mirror(gameDir);
        if (mirror.isEmpty())
            return QStringLiteral("the game folder %1 has no place in the store %2").arg(gameDir, store.root());
        return DemoData::writeGameFolder(gameDir, careers);
    }

    // Writes the copy of a game file (relative, as on disk in the store).
    bool copy(const QString &relative, const QByteArray &bytes) const
    {
        return Fixtures::writeFile(mirror + u'/' + relative, bytes);
    }
    QString original(const QString &relative) const { return GamePaths::resolve(gameDir, relative); }

    QString gameDir, careers, data, root, mirror;
    VirtualStore store;

private:
    QTemporaryDir m_temp;
    std::vector<std::pair<QString, bool>> m_made; // folder, with everything in it
};

} // namespace

class TestVirtualStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Game::quietOffscreenPlatform(); }

    // Windows puts the copy of a file below a redirected folder at the same
    // path without its drive, below the store.
    void aFoldersPlaceInTheStore_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QStringList>("redirected");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("mirror");
        const QString root = "C:/Users/p/AppData/Local/VirtualStore";
        const QStringList windows{"C:/Program Files", "C:/Program Files (x86)", "C:/Windows", "C:/ProgramData"};
        QTest::newRow("Program Files (x86)") << root << windows << "C:/Program Files (x86)/Saltmere"
                                             << root + "/Program Files (x86)/Saltmere";
        QTest::newRow("backslashes, trailing") << "C:\\Users\\p\\AppData\\Local\\VirtualStore\\" << windows
                                               << "C:\\Program Files (x86)\\潜艇\\" << root + "/Program Files (x86)/潜艇";
        QTest::newRow("case as written") << root << windows << "c:/PROGRAM FILES/Saltmere"
                                         << root + "/PROGRAM FILES/Saltmere";
        QTest::newRow("the redirected folder itself") << root << windows << "C:/ProgramData"
                                                      << root + "/ProgramData";
        QTest::newRow("dots on the way") << root << windows << "C:/Program Files/x/../Saltmere"
                                         << root + "/Program Files/Saltmere";
        QTest::newRow("another drive") << root << windows << "D:/Games/Saltmere" << QString();
        QTest::newRow("a name that only begins alike") << root << windows << "C:/Program Files (x86)2/Saltmere"
                                                        << QString();
        QTest::newRow("out through dots") << root << windows << "C:/Program Files/../Games/Saltmere" << QString();
        QTest::newRow("a network share") << root << QStringList{"//server/share"} << "//server/share/Saltmere"
                                         << QString();
        QTest::newRow("no store") << QString() << windows << "C:/Program Files (x86)/Saltmere" << QString();
        QTest::newRow("nothing redirected") << root << QStringList() << "C:/Program Files (x86)/Saltmere" << QString();
        QTest::newRow("rooted paths") << "/home/p/store" << QStringList{"/opt/pf"} << "/opt/pf/Saltmere"
                                      << "/home/p/store/opt/pf/Saltmere";
    }

    void aFoldersPlaceInTheStore()
    {
        QFETCH(QString, root);
        QFETCH(QStringList, redirected);
        QFETCH(QString, folder);
        QFETCH(QString, mirror);
        QCOMPARE(VirtualStore(root, redirected).mirror(folder), mirror);
    }

    // A copy counts only as a regular file; its names match without regard
    // to case, and its path is given as it is on disk.
    void aGameFilesCopy_data()
    {
        QTest::addColumn<QString>("made");  // in the store below the game's place; "/" at the end: a folder
        QTest::addColumn<QString>("asked"); // the game file as the actions name it
        QTest::addColumn<QString>("found"); // below the game's place; empty: none
        QTest::newRow("same names") << "data/Cfg/basic.cfg" << "./data/Cfg/basic.cfg" << "data/Cfg/basic.cfg";
        QTest::newRow("names in another case") << "DATA/cfg/Basic.CFG" << "./data/Cfg/basic.cfg"
                                               << "DATA/cfg/Basic.CFG";
        QTest::newRow("backslashes") << "data/Library/torpedo.sim" << "data\\Library\\torpedo.sim"
                                     << "data/Library/torpedo.sim";
        QTest::newRow("another file") << "data/Library/torpedo.zon" << "./data/Cfg/basic.cfg" << QString();
        QTest::newRow("a folder of the name") << "data/Cfg/basic.cfg/" << "./data/Cfg/basic.cfg" << QString();
        QTest::newRow("nothing in the store") << QString() << "./data/Cfg/basic.cfg" << QString();
    }

    void aGameFilesCopy()
    {
        QFETCH(QString, made);
        QFETCH(QString, asked);
        QFETCH(QString, found);
        Place place;
        const QString why = place.make();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        if (made.endsWith('/'))
            QVERIFY(QDir().mkpath(place.mirror + u'/' + made));
        else if (!made.isEmpty())
            QVERIFY(place.copy(made, "copy"));
        const QString expected = found.isEmpty() ? QString() : place.mirror + u'/' + found;
        QCOMPARE(place.store.copyOf(place.gameDir, asked), expected);
        // The session of an action finds the same file, and the original
        // when there is no copy.
        ProfileSession session(place.gameDir, gbk, StorageFolders(place.data), place.store);
        QCOMPARE(session.resolve(asked), found.isEmpty() ? GamePaths::resolve(place.gameDir, asked) : expected);
    }

    // Careers lie in the documents folder, where Windows redirects nothing:
    // a path given whole is never looked up in the store, even one below a
    // redirected folder with a copy there.
    void aPathGivenWholeIsNeverACopy()
    {
        Place place;
        const QString why = place.make();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY(place.copy("data/Cfg/basic.cfg", "copy"));
        const QString whole = place.original("data/Cfg/basic.cfg");
        QCOMPARE(place.store.copyOf(place.gameDir, whole), QString());
        ProfileSession session(place.gameDir, gbk, StorageFolders(place.data), place.store);
        QCOMPARE(session.resolve(whole), whole);
    }

    // An action reads the copy, writes it in place (every other byte kept)
    // and keeps it first as the game's file; a restore puts it back where it
    // is. The original is never touched. Without a copy, the original is the
    // file throughout.
    void anActionUsesTheCopy_data()
    {
        QTest::addColumn<QString>("copy"); // below the game's place; empty: none
        QTest::addColumn<QString>("label");
        QTest::newRow("a copy") << "data/Cfg/basic.cfg"
                                << "game:data/Cfg/basic.cfg";
        QTest::newRow("a copy named in another case") << "data/cfg/BASIC.cfg"
                                                      << "game:data/cfg/BASIC.cfg";
        QTest::newRow("no copy") << QString() << "game:data/Cfg/basic.cfg";
    }

    void anActionUsesTheCopy()
    {
        QFETCH(QString, copy);
        QFETCH(QString, label);
        Place place;
        const QString why = place.make();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        const QString original = place.original("data/Cfg/basic.cfg");
        const QByteArray originalBytes = Fixtures::readFile(original);
        // The copy has the crew's fatigue off, the original has it on.
        const QByteArray copyBytes = withMarker(originalBytes, "0");
        QVERIFY(!copyBytes.isEmpty() && copyBytes != originalBytes);
        if (!copy.isEmpty())
            QVERIFY(place.copy(copy, copyBytes));
        const QString used = copy.isEmpty() ? original : place.mirror + u'/' + copy;
        const QByteArray before = Fixtures::readFile(used);
        const QStringList beside = QDir(QFileInfo(used).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const QString backupsRoot = place.data + QStringLiteral("/backups");

        BackupStore backups(place.gameDir, place.careers, backupsRoot);
        backups.setVirtualStore(place.store);
        {
            GameEdit edit(ProfileSession(place.gameDir, gbk, StorageFolders(place.data), place.store));
            edit.setBackups(&backups);
            QCOMPARE(FatigueSwitch::isOff(edit), std::optional<bool>(!copy.isEmpty()));
            QVERIFY(edit.set(GameFiles::Fatigue::section, GameFiles::Fatigue::markerKey, "0.5", GameFiles::basicCfg).ok());
            QVERIFY(edit.end().ok());
        }
        QCOMPARE(Fixtures::readFile(used), withMarker(before, "0.5"));
        if (!copy.isEmpty())
            QCOMPARE(Fixtures::readFile(original), originalBytes);

        // Kept as the game's file, from the bytes the game read.
        BackupStore later(place.gameDir, place.careers, backupsRoot);
        later.setVirtualStore(place.store);
        const QList<BackupStore::Run> runs = later.runs();
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs[0].files.size(), 1);
        const BackupStore::Entry kept = runs[0].files[0];
        QCOMPARE(kept.label(), label);
        QCOMPARE(kept.original, used);
        QCOMPARE(*later.keptBytes(kept, BackupStore::Side::Before), std::optional<QByteArray>(before));

        {
            GameEdit edit(ProfileSession(place.gameDir, gbk, StorageFolders(place.data), place.store));
            edit.setBackups(&later);
            QVERIFY(Backups::restore(edit, later, runs[0].files).ok());
            QVERIFY(edit.end().ok());
        }
        QCOMPARE(Fixtures::readFile(used), before);
        QCOMPARE(Fixtures::readFile(original), originalBytes);
        // Nothing of the editor's is left beside the file.
        QCOMPARE(QDir(QFileInfo(used).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), beside);
    }

    // A change of several files that a crash cut off is finished at the next
    // start also where one of its files is a copy in the store; without the
    // store that journal names a folder the run does not know, and is left
    // alone. Temporary files of dead saves are removed there too.
    void aCutOffChangeOfACopyIsFinished_data()
    {
        QTest::addColumn<bool>("withStore");
        QTest::newRow("the store known") << true;
        QTest::newRow("no store") << false;
    }

    void aCutOffChangeOfACopyIsFinished()
    {
        QFETCH(bool, withStore);
        Place place;
        const QString why = place.make();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY(place.copy("data/Cfg/basic.cfg", "the copy"));
        const QString copy = place.mirror + QStringLiteral("/data/Cfg/basic.cfg");
        const QString zon = place.original("data/Library/torpedo.zon");
        const QByteArray zonBefore = Fixtures::readFile(zon);
        const StorageFolders folders(place.data);
        {
            std::vector<Journal::Step> steps;
            for (const QString &target : {copy, zon}) {
                const QString temporary = Journal::temporaryFor(target);
                QVERIFY(SysFile::writeNew(temporary, "new " + QFileInfo(target).fileName().toUtf8(), target).ok());
                steps.push_back({temporary, target});
            }
            // Dropped before it is finished: its writer is gone.
            const auto begun = Journal::begin(folders, steps);
            QVERIFY2(begun, qPrintable(begun ? QString() : reasonText(begun.error())));
        }
        const QString stale = place.mirror + QStringLiteral("/data/Cfg/.basic.cfg.saltmere-%1-7").arg(Fixtures::goneProcess());
        QVERIFY(SysFile::writeNew(stale, "left by a crash", copy).ok());

        const QStringList problems = recoverInterruptedChanges(folders, place.gameDir, place.careers,
                                                               withStore ? place.store : VirtualStore());
        QCOMPARE(problems, QStringList());
        QCOMPARE(Fixtures::readFile(copy), withStore ? QByteArray("new basic.cfg") : QByteArray("the copy"));
        QCOMPARE(Fixtures::readFile(zon), withStore ? QByteArray("new torpedo.zon") : zonBefore);
        QCOMPARE(QDir(folders.journal()).entryList({"*.journal"}, QDir::Files).isEmpty(), withStore);
        QCOMPARE(QFileInfo::exists(stale), !withStore);
    }

    // A folder whose every file the editor writes has a copy is written in
    // the store: that folder is the one whose rights count at start.
    void theFolderWrittenIsTheOneProbed_data()
    {
        QTest::addColumn<bool>("withCopy");
        QTest::addColumn<QString>("readOnly"); // "game" or "store": whose data/Cfg is marked read-only
        QTest::addColumn<QString>("refused");  // which data/Cfg is named; empty: none
        QTest::newRow("no copy, the game's read-only") << false << "game" << "game";
        QTest::newRow("a copy, the game's read-only") << true << "game" << QString();
        QTest::newRow("a copy, the store's read-only") << true << "store" << "store";
    }

    void theFolderWrittenIsTheOneProbed()
    {
#ifdef _WIN32
        QSKIP("A folder that refuses new files cannot be made by a test here; see the storage fault tests");
#else
        QFETCH(bool, withCopy);
        QFETCH(QString, readOnly);
        QFETCH(QString, refused);
        Place place;
        const QString why = place.make();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY(QDir().mkpath(place.mirror + QStringLiteral("/data/Cfg")));
        if (withCopy)
            QVERIFY(place.copy("data/Cfg/basic.cfg", "copy"));
        const QString folders[2] = {place.original("data/Cfg"), place.mirror + QStringLiteral("/data/Cfg")};
        const QString marked = folders[readOnly == "game" ? 0 : 1];
        const QFile::Permissions writable = QFileInfo(marked).permissions();
        QVERIFY(QFile::setPermissions(marked, QFile::ReadOwner | QFile::ExeOwner));
        const std::unique_ptr<void, std::function<void(void *)>> restore(
            &place, [&](void *) { QFile::setPermissions(marked, writable); });
        QStringList named;
        for (const GameSession::Unwritable &u : GameSession::unwritableFolders(place.gameDir, place.careers, place.store))
            named << u.folder;
        QCOMPARE(named, refused.isEmpty() ? QStringList() : QStringList{folders[refused == "game" ? 0 : 1]});
#endif
    }

    // The player is told once, at start, which files the game reads from
    // the store; the window shows the copy's value, and a change goes to
    // the copy, kept first and put back by a restore.
    void theWindowShowsAndChangesTheCopy()
    {
        Place place;
        const QString why = place.make();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        const QString original = place.original("data/Cfg/basic.cfg");
        const QByteArray originalBytes = Fixtures::readFile(original);
        const QByteArray copyBytes = withMarker(originalBytes, "0"); // fatigue off
        QVERIFY(place.copy("data/Cfg/basic.cfg", copyBytes));
        const QString copy = place.mirror + QStringLiteral("/data/Cfg/basic.cfg");
        QVERIFY(place.copy("data/Library/torpedo.zon", "a torpedo"));

        Settings settings;
        settings.gameDir = place.gameDir;
        settings.careersDir = place.careers;
        settings.virtualStore = place.store;
        RecordingMessageBoxes boxes;
        std::unique_ptr<QWidget> shown(Form2_Load(settings, boxes));
        auto *w = qobject_cast<Form1 *>(shown.get());
        QVERIFY(w);
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].title, QString("注意"));
        const QStringList lines = boxes.shown[0].prompt.split('\r');
        // Named as found on disk: on Windows in the case the disk has it.
        QVERIFY2(lines.value(1).compare("VirtualStore 文件夹：" + QDir::toNativeSeparators(place.mirror),
#ifdef _WIN32
                                        Qt::CaseInsensitive
#else
                                        Qt::CaseSensitive
#endif
                                        ) == 0,
                 qPrintable(boxes.shown[0].prompt));
        QCOMPARE(lines.mid(2), (QStringList{QDir::toNativeSeparators("data/Cfg/basic.cfg"),
                                            QDir::toNativeSeparators("data/Library/torpedo.zon")}));
        // The copy's value, not the original's.
        QCOMPARE(w->page<WeaponsPage>()->ui()->Check1->value(), 1);

        QVERIFY(clickOnItsPage(w, w->page<WeaponsPage>()->ui()->Check1));
        QCOMPARE(w->page<WeaponsPage>()->ui()->Check1->value(), 0);
        const QByteArray changed = Fixtures::readFile(copy);
        QVERIFY(changed != copyBytes);
        {
            GameEdit edit(ProfileSession(place.gameDir, gbk, StorageFolders(place.data), place.store));
            QCOMPARE(FatigueSwitch::isOff(edit), std::optional<bool>(false));
            QVERIFY(edit.end().ok());
        }
        QCOMPARE(Fixtures::readFile(original), originalBytes);

        BackupStore backups(place.gameDir, place.careers, programFolders().backups());
        backups.setVirtualStore(place.store);
        // The click's first entry kept the copy as it was.
        const QList<BackupStore::Run> runs = backups.runs();
        QVERIFY(!runs.isEmpty());
        const BackupStore::Run first = runs.last();
        QCOMPARE(first.files.size(), 1);
        QCOMPARE(first.files[0].label(), QString("game:data/Cfg/basic.cfg"));
        QCOMPARE(first.files[0].original, copy);
        QCOMPARE(*backups.keptBytes(first.files[0], BackupStore::Side::Before), std::optional<QByteArray>(copyBytes));
        {
            GameEdit edit(ProfileSession(place.gameDir, gbk, programFolders(), place.store));
            edit.setBackups(&backups);
            QVERIFY(Backups::restore(edit, backups, first.files.mid(0, 1)).ok());
            QVERIFY(edit.end().ok());
        }
        QCOMPARE(Fixtures::readFile(copy), copyBytes);
        QCOMPARE(Fixtures::readFile(original), originalBytes);
        shown.reset();

        // Without a copy nothing is told.
        QVERIFY(QFile::remove(copy));
        QVERIFY(QFile::remove(place.mirror + QStringLiteral("/data/Library/torpedo.zon")));
        RecordingMessageBoxes quiet;
        std::unique_ptr<QWidget> plain(Form2_Load(settings, quiet));
        QVERIFY(qobject_cast<Form1 *>(plain.get()));
        QCOMPARE(quiet.shown.size(), 0);
        QCOMPARE(qobject_cast<Form1 *>(plain.get())->page<WeaponsPage>()->ui()->Check1->value(), 0);
    }

    // The script commands use the copy too, and say so once on stderr; on a
    // system without a store they use the original and say nothing.
    void theCommandsUseTheCopy()
    {
        Place place;
        const QString why = place.make();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        const QString original = place.original("data/Cfg/basic.cfg");
        const QByteArray originalBytes = Fixtures::readFile(original);
        const QByteArray copyBytes = withMarker(originalBytes, "0"); // fatigue off
        QVERIFY(place.copy("data/Cfg/basic.cfg", copyBytes));
        const QString copy = place.mirror + QStringLiteral("/data/Cfg/basic.cfg");
        auto run = [&](const QStringList &words, QByteArray *out, QByteArray *err) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("SALTMERE_DATA_DIR", place.data);
            p.setProcessEnvironment(env);
            p.start(QStringLiteral(SALTMERE_EDIT),
                    words + QStringList{"--game-dir", place.gameDir, "--careers-dir", place.careers});
            if (!Fixtures::finishes(p)) {
                p.kill();
                Fixtures::finishes(p);
                return -1;
            }
            *out = p.readAllStandardOutput().trimmed();
            *err = p.readAllStandardError();
            return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        };
#ifdef _WIN32
        const bool copyUsed = true;
#else
        const bool copyUsed = false;
#endif
        QByteArray out, err;
        QCOMPARE(run({"fatigue", "status"}, &out, &err), 0);
        QCOMPARE(out, copyUsed ? QByteArray("off") : QByteArray("on"));
        const QString told = QString::fromUtf8(err);
        if (copyUsed) {
            QCOMPARE(told.count("VirtualStore 文件夹："), 1);
            QVERIFY2(told.contains(QDir::toNativeSeparators("data/Cfg/basic.cfg")), qPrintable(told));
        } else {
            QCOMPARE(told, QString());
        }
        // A change goes to the file the game reads, and only there.
        QCOMPARE(run({"fatigue", copyUsed ? "on" : "off"}, &out, &err), 0);
        QVERIFY(Fixtures::readFile(copyUsed ? copy : original) != (copyUsed ? copyBytes : originalBytes));
        QCOMPARE(Fixtures::readFile(copyUsed ? original : copy), copyUsed ? originalBytes : copyBytes);
        QCOMPARE(run({"backups", "list"}, &out, &err), 0);
        const QByteArray runName = out.split('\t').value(0);
        QCOMPARE(run({"backups", "restore", QString::fromUtf8(runName), "game:data/Cfg/basic.cfg"}, &out, &err), 0);
        QCOMPARE(Fixtures::readFile(copy), copyBytes);
        QCOMPARE(Fixtures::readFile(original), originalBytes);
    }

    // Only Windows has a store; where there is none nothing is looked up.
    void theStoreOfThisSystem()
    {
        const VirtualStore store = VirtualStoreFolders::find();
#ifdef _WIN32
        const QString local = knownFolder(FOLDERID_LocalAppData);
        QVERIFY(!local.isEmpty());
        if (!QFileInfo(local + "/VirtualStore").isDir())
            QVERIFY(store.isEmpty());
        else
            QCOMPARE(store.root().toLower(), (local + "/VirtualStore").toLower());
#else
        QVERIFY(store.isEmpty());
        QString error;
        const auto parsed = CommandLine::windowSettings({"saltmere-edit"}, &error);
        QVERIFY2(parsed, qPrintable(error));
        QVERIFY(parsed->virtualStore.isEmpty());
#endif
    }
};

QTEST_MAIN(TestVirtualStore)
#include "test_virtualstore.moc"
