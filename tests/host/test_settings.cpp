// What the machine tells the program: options and environment, the game
// and documents folders, the command line of a new start.
#include "app/form1.h"
#include "host/arguments.h"
#include "cli/commandline.h"
#include "host/documents.h"
#include "storage/gamepaths.h"
#include "host/gamefolder.h"
#include "support/fixtures.h"
#include "support/recordingboxes.h"
#include "career/careerpage.h"
#include "ui_careerpage.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/time.h>
#endif


class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void documentsFolderInsideWinePrefix();
    void documentsFolderOfASteamGame();
    void windowsCommandLineSplitsBack_data();
    void windowsCommandLineSplitsBack();
    void settingsFromOptionsAndEnvironment();
    void codePageOpenedOnceAndFollowsItsName();
    void gameFolderOrder_data();
    void gameFolderOrder();
    void careersFolderIsAbsolute();
    void aBareWordIsAFolderOrACommand();
    void aCareerNamedInAnotherEncodingIsNotOffered();
};

void TestSettings::documentsFolderInsideWinePrefix()
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath("pfx/drive_c");
    const QString game = prefix + "/Games/Saltmere";
    QVERIFY(QDir().mkpath(game));
    QVERIFY(QDir().mkpath(prefix + "/users/Public/Documents"));
#ifdef Q_OS_WIN
    // On Windows a folder named drive_c is just a folder: the documents are
    // the Known Folder's, whatever the game's folder.
    QVERIFY(QDir().mkpath(prefix + "/users/steamuser/Documents/SALTMERE/Data/CFG/careers/Hans"));
    const QString known = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QVERIFY(QDir().mkpath(known));
    QCOMPARE(Documents::documentsFolder(game), known);
    QCOMPARE(Documents::careersFolder(game, QString()), known + "/Saltmere/data/cfg/Careers");
    QCOMPARE(Documents::careersFolder(game, dir.filePath("mine")), dir.filePath("mine"));
    return;
#endif
    // No documents folder in the prefix yet.
    QCOMPARE(Documents::documentsFolder(game), QString());
    QCOMPARE(Documents::careersFolder(game, QString()), QString());
    // Proton's user with the older folder name.
    QVERIFY(QDir().mkpath(prefix + "/users/steamuser/My Documents"));
    QCOMPARE(Documents::documentsFolder(game), prefix + "/users/steamuser/My Documents");
    QVERIFY(QDir().mkpath(prefix + "/users/steamuser/Documents/SALTMERE/Data/CFG/careers/Hans"));
    QCOMPARE(Documents::documentsFolder(game), prefix + "/users/steamuser/Documents");
    const QString careers = Documents::careersFolder(game, QString());
    QCOMPARE(careers, prefix + "/users/steamuser/Documents/SALTMERE/Data/CFG/careers");
    QCOMPARE(Documents::listCareers(careers), QStringList{"Hans"});

    // Outside a prefix: the desktop's documents folder.
    QVERIFY(QDir().mkpath(dir.filePath("plain")));
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QVERIFY(QDir().mkpath(docs));
    QCOMPARE(Documents::documentsFolder(dir.filePath("plain")), docs);
    QCOMPARE(Documents::careersFolder(dir.filePath("plain"), QString()), docs + "/Saltmere/data/cfg/Careers");
    // --careers-dir wins, a plain folder however it was written, so that a
    // career's name joins it with one separator.
    QCOMPARE(Documents::careersFolder(game, dir.filePath("mine")), dir.filePath("mine"));
    QCOMPARE(Documents::careersFolder(game, dir.filePath("mine") + "//"), dir.filePath("mine"));
    QCOMPARE(Documents::careersFolder(game, dir.filePath("mine/./x/..")), dir.filePath("mine"));
    QCOMPARE(GamePaths::inFolder(Documents::careersFolder(game, dir.filePath("mine") + "/"), "王海"),
             dir.filePath("mine/王海"));
}

// Proton keeps a Steam game in steamapps/common and its documents in one of
// the library's compatdata prefixes: the one that holds the game's careers,
// the most recently changed when several do.
void TestSettings::documentsFolderOfASteamGame()
{
#ifdef Q_OS_WIN
    QSKIP("Steam libraries and Proton prefixes are Linux folders; on Windows the documents are the Known Folder's");
#else
    QTemporaryDir dir;
    const QString steamapps = dir.filePath("Steam Library/SteamApps");
    const QString game = steamapps + "/common/Saltmere";
    QVERIFY(QDir().mkpath(game));
    auto prefix = [&](const QString &id) { return steamapps + "/compatdata/" + id + "/pfx/drive_c/users/steamuser"; };
    auto careersOf = [&](const QString &id) { return prefix(id) + "/Documents/SALTMERE/data/cfg/Careers"; };
    auto touch = [](const QString &folder, qint64 secondsAgo) {
        const timeval t[2] = {{time(nullptr) - secondsAgo, 0}, {time(nullptr) - secondsAgo, 0}};
        return ::utimes(QFile::encodeName(folder).constData(), t) == 0;
    };
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QVERIFY(QDir().mkpath(docs));
    QCOMPARE(Documents::steamPrefixes(game), steamapps + "/compatdata");
    QCOMPARE(Documents::steamPrefixes(dir.filePath("plain")), QString());

    // No prefix holds careers yet (another game's prefix has documents):
    // the desktop's documents folder, as for any game.
    QVERIFY(QDir().mkpath(prefix("1000") + "/Documents/Other Game"));
    QCOMPARE(Documents::documentsFolder(game), docs);

    QVERIFY(QDir().mkpath(careersOf("2000") + "/Hans"));
    QVERIFY(QDir().mkpath(careersOf("3000") + "/Otto"));
    QVERIFY(touch(careersOf("2000"), 3600));
    QVERIFY(touch(careersOf("3000"), 60));
    QCOMPARE(Documents::documentsFolder(game), prefix("3000") + "/Documents");
    QCOMPARE(Documents::listCareers(Documents::careersFolder(game, QString())), QStringList{"Otto"});
    QVERIFY(touch(careersOf("2000"), 10));
    QCOMPARE(Documents::careersFolder(game, QString()), careersOf("2000"));
    // --careers-dir still wins.
    QCOMPARE(Documents::careersFolder(game, dir.filePath("mine")), dir.filePath("mine"));

    // Where nothing is found, the list says where it looked, Steam included.
    QVERIFY(QDir(steamapps + "/compatdata").removeRecursively());
    Settings settings;
    settings.gameDir = game;
    QVERIFY(Fixtures::writeFile(game + "/data/cfg/basic.cfg", Fixtures::smallCfg("-0.0000003")));
    RecordingMessageBoxes boxes;
    Form1 w(settings, *CodePage::byName(QStringLiteral("GBK")), boxes);
    w.Form_Load();
    QVERIFY2(w.page<CareerPage>()->ui()->Combo15->toolTip().contains(steamapps + "/compatdata/*/pfx/drive_c/users/steamuser/Documents"),
             qPrintable(w.page<CareerPage>()->ui()->Combo15->toolTip()));
    // --help names the same place.
    QString error, help;
    QVERIFY(!CommandLine::windowSettings({"saltmere-edit", "--help"}, &error, &help));
    QVERIFY(help.contains("steamapps/compatdata/*/pfx/drive_c/users/steamuser"));
#endif
}

// The arguments of a start as administrator come back as they went, also
// with spaces, quotes and a folder's trailing backslash.
void TestSettings::windowsCommandLineSplitsBack_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << QStringList{"--game-dir", "C:\\Games\\Saltmere"}
                           << R"("--game-dir" "C:\Games\Saltmere")";
    QTest::newRow("spaces and Chinese") << QStringList{"C:\\Program Files (x86)\\潜艇"}
                                        << R"("C:\Program Files (x86)\潜艇")";
    QTest::newRow("trailing backslash") << QStringList{"C:\\"} << R"("C:\\")";
    QTest::newRow("quote inside") << QStringList{R"(a\"b)"} << R"("a\\\"b")";
    QTest::newRow("empty") << QStringList{""} << R"("")";
}

void TestSettings::windowsCommandLineSplitsBack()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, line);
    QCOMPARE(windowsCommandLine(arguments), line);
}

void TestSettings::settingsFromOptionsAndEnvironment()
{
    QString error;
    auto s = CommandLine::windowSettings({"saltmere-edit"}, &error);
    QVERIFY(s);
    QCOMPARE(s->gameDir, QDir::currentPath());
    QVERIFY(!s->gameDirGiven);
    QCOMPARE(s->careersDir, QString());
    QCOMPARE(s->updateUrl, QString());
    QCOMPARE(s->codePage, QString("GBK"));

    qputenv("SALTMERE_UPDATE_URL", "https://example.invalid/env");
    qputenv("SALTMERE_CODEPAGE", "BIG5");
    qputenv("SALTMERE_CAREERS_DIR", "/tmp/careers-from-env");
    s = CommandLine::windowSettings({"saltmere-edit", "--game-dir", "/tmp/game", "--update-url", "file:///x.html"}, &error);
    qunsetenv("SALTMERE_UPDATE_URL");
    qunsetenv("SALTMERE_CODEPAGE");
    qunsetenv("SALTMERE_CAREERS_DIR");
    QVERIFY(s);
    QCOMPARE(s->gameDir, QString("/tmp/game"));
    QVERIFY(s->gameDirGiven);
    QCOMPARE(s->updateUrl, QString("file:///x.html")); // an option wins over the environment
    QCOMPARE(s->codePage, QString("BIG5"));
    QCOMPARE(s->careersDir, QString("/tmp/careers-from-env"));

    QVERIFY(!CommandLine::windowSettings({"saltmere-edit", "--no-such-option"}, &error));
    QVERIFY(error.contains("no-such-option"));

    // A folder alone, as "open with" or a shortcut passes it, is the game folder.
    QTemporaryDir folder;
    s = CommandLine::windowSettings({"saltmere-edit", folder.path()}, &error);
    QVERIFY(s);
    QCOMPARE(s->gameDir, folder.path());
    QVERIFY(s->gameDirGiven);
}

void TestSettings::codePageOpenedOnceAndFollowsItsName()
{
    QString error;
    qputenv("SALTMERE_CODEPAGE", "BIG5");
    auto s = CommandLine::windowSettings({"saltmere-edit"}, &error);
    qunsetenv("SALTMERE_CODEPAGE");
    QVERIFY(s);
    QVERIFY(s->opened);
    QCOMPARE(s->opened->name(), QString("BIG5"));
    QCOMPARE(s->profileCodePage()->name(), QString("BIG5"));
    const QString big5 = QString::fromUtf8("中文");
    QCOMPARE(s->profileCodePage()->encode(big5), CodePage::byName("BIG5")->encode(big5));

    // Changed after resolve(), or never resolved: the name decides.
    s->codePage = QStringLiteral("GBK");
    QCOMPARE(s->profileCodePage()->name(), QString("GBK"));
    QCOMPARE(s->profileCodePage()->encode(big5), CodePage::byName("GBK")->encode(big5));
    Settings made;
    QVERIFY(!made.opened);
    QCOMPARE(made.profileCodePage()->name(), QString("GBK"));
    made.codePage = QStringLiteral("UTF-7"); // state carries between characters
    QVERIFY(!made.profileCodePage());

    QVERIFY(!CommandLine::windowSettings({"saltmere-edit", "--codepage", "UTF-7"}, &error));
    QVERIFY(error.contains("UTF-7"));
}

void TestSettings::gameFolderOrder_data()
{
    QTest::addColumn<bool>("given");    // --game-dir or SALTMERE_GAME_DIR, to folder "given"
    QTest::addColumn<QString>("holding"); // the folders that hold data/cfg/basic.cfg
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("asked");

    QTest::newRow("given and holding") << true << "given work last chosen" << "given" << false;
    QTest::newRow("given is final") << true << "work last chosen" << "given" << false;
    QTest::newRow("working folder") << false << "work last chosen" << "work" << false;
    QTest::newRow("last time") << false << "last chosen" << "last" << false;
    QTest::newRow("last time lost its file") << false << "chosen" << "chosen" << true;
    QTest::newRow("chooser cancelled") << false << "" << "work" << true;
}

void TestSettings::gameFolderOrder()
{
    QFETCH(bool, given);
    QFETCH(QString, holding);
    QFETCH(QString, expected);
    QFETCH(bool, asked);
    QTemporaryDir dir;
    for (const QString &name : QStringList{"given", "work", "last", "chosen"}) {
        QVERIFY(QDir().mkpath(dir.filePath(name)));
        if (holding.split(' ').contains(name))
            QVERIFY(Fixtures::writeFile(dir.filePath(name + "/DATA/Cfg/Basic.cfg"), Fixtures::smallCfg("-0.0000003")));
    }
    Settings settings;
    settings.gameDir = dir.filePath(given ? "given" : "work");
    settings.gameDirGiven = given;
    bool chooserShown = false;
    bool rememberedAsked = false;
    const QString found = GameFolder::find(settings, [&] {
        rememberedAsked = true;
        return dir.filePath("last");
    }, [&] {
        chooserShown = true;
        return holding.isEmpty() ? QString() : dir.filePath("chosen");
    });
    QCOMPARE(found, dir.filePath(expected));
    QCOMPARE(chooserShown, asked);
    // The configuration is read only when the folders at hand hold no game.
    QCOMPARE(rememberedAsked, !given && !holding.split(' ').contains("work"));
}

// A relative careers folder means the same to the window and to the
// commands, whatever folder is current when it is used.
void TestSettings::careersFolderIsAbsolute()
{
    QString error;
    const auto s = CommandLine::windowSettings({"saltmere-edit", "--careers-dir", "mine/../careers"}, &error);
    QVERIFY2(s, qPrintable(error));
    QCOMPARE(s->careersDir, QDir::current().absoluteFilePath("careers"));
    qputenv("SALTMERE_CAREERS_DIR", "from-env");
    const auto env = Settings::resolve({}, &error);
    qunsetenv("SALTMERE_CAREERS_DIR");
    QVERIFY(env);
    QCOMPARE(env->careersDir, QDir::current().absoluteFilePath("from-env"));
}

// As "open with" passes it, a folder's name alone is the game folder; a
// word that is neither a folder nor a command is told as an unknown command,
// not as a missing folder.
void TestSettings::aBareWordIsAFolderOrACommand()
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QVERIFY(QDir().mkpath(dir.filePath("游戏")));
    QVERIFY(QDir::setCurrent(dir.path()));
    QString error;
    const auto folder = CommandLine::windowSettings({"saltmere-edit", "游戏"}, &error);
    const auto word = CommandLine::windowSettings({"saltmere-edit", "frobnicate"}, &error);
    QVERIFY(QDir::setCurrent(previous));
    QVERIFY(folder);
    QCOMPARE(folder->gameDir, QDir(dir.path()).absoluteFilePath("游戏"));
    QVERIFY(folder->gameDirGiven);
    QVERIFY(!word);
    QCOMPARE(error, QString("未知的命令：frobnicate"));
    QVERIFY(CommandLine::isCommand({"saltmere-edit", "backups"}));
    QVERIFY(!CommandLine::isCommand({"saltmere-edit", "frobnicate"}));
}

QTEST_MAIN(TestSettings)
// A career folder whose name is no UTF-8 (a GBK name on Linux) cannot be
// opened under the name Qt reads for it: it is not listed, rather than
// listed and then "not found". Windows gives names as Unicode: a Chinese name
// is listed as it is.
void TestSettings::aCareerNamedInAnotherEncodingIsNotOffered()
{
    QTemporaryDir dir;
    const QString careers = dir.filePath("careers");
    QVERIFY(QDir().mkpath(careers + "/Hans"));
    QVERIFY(QDir().mkpath(careers + "/王海"));
#ifdef Q_OS_UNIX
    QCOMPARE(::mkdir((QFile::encodeName(careers) + "/\xC4\xE3").constData(), 0755), 0); // 你 in GBK
#endif
    QCOMPARE(Documents::listCareers(careers), (QStringList{"Hans", "王海"}));
}

#include "test_settings.moc"
