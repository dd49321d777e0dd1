#pragma once

// A demo game of a test's own, the program started over it, and what it
// left: one temporary folder with the game folder, its careers and the
// program's data folder (backups, journals, locks) beside them. A test class
// derives from it beside QObject and makes the game in its init():
//
//   class TestX : public QObject, public GameFixture {
//       ...
//       void init() { QCOMPARE(makeGame(), QString()); }
//
// run() and start() need SALTMERE_EDIT and SALTMERE_EDIT_FAULTY
// (saltmere_test(... STARTS_PROGRAM) in tests/CMakeLists.txt).
#include "actions/gameedit.h"
#include "demo/demodata.h"
#include "history/backupstore.h"
#include "profile/codepage.h"
#include "storage/folders.h"
#include "support/fixtures.h"
#include "support/program.h"

#include <QDateTime>
#include <QDir>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

class GameFixture {
public:
    // Chinese folder names: the commands take them on their command lines.
    explicit GameFixture(const QString &game = QStringLiteral("潜艇游戏"),
                         const QString &careers = QStringLiteral("我的生涯"))
        : m_game(game), m_careers(careers)
    {
    }

    QString game() const { return m_dir.filePath(m_game); }
    QString careers() const { return m_dir.filePath(m_careers); }
    // The game's base configuration.
    QString cfg() const { return game() + QStringLiteral("/data/Cfg/basic.cfg"); }
    // The program's own data folder, as the commands below get it.
    QString data() const { return m_dir.filePath(QStringLiteral("data")); }
    StorageFolders folders() const { return StorageFolders(data()); }
    QString locks() const { return folders().locks(); }

    // An action over the game, with the data folder's journals and locks and
    // no backups.
    GameEdit edit() const { return GameEdit(ProfileSession(game(), *CodePage::byName("GBK"), folders())); }
    // The backups the commands keep of the game, in the data folder.
    BackupStore commandStore(const QDateTime &start = QDateTime::currentDateTime()) const
    {
        return BackupStore(game(), careers(), folders().backups(), start);
    }

    // Everything of the last game gone, the demo game and its careers made
    // anew: an empty text, or what failed.
    QString makeGame() const
    {
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        return DemoData::writeGameFolder(game(), careers());
    }

    // The player's files: everything below the test's folder but the
    // program's own data.
    QMap<QString, QByteArray> played() const
    {
        auto files = Fixtures::snapshot(m_dir.path());
        for (auto it = files.begin(); it != files.end();)
            it = it.key().startsWith(QLatin1String("data/")) ? files.erase(it) : std::next(it);
        return files;
    }

#ifdef SALTMERE_EDIT_FAULTY
    // The program in the game's folder with the test's data folder.
    // `fault`: the storage test hook's text (support/faulthook.h), for the
    // program built with it.
    void start(QProcess &p, const QStringList &args, const QString &fault = QString()) const
    {
        Fixtures::startEdit(p, args, fault, data(), game());
    }
    Fixtures::Run run(const QStringList &args, const QString &fault = QString()) const
    {
        return Fixtures::runEdit(args, fault, data(), game());
    }
#endif

protected:
    QTemporaryDir m_dir; // the test's folder: game, careers, data and whatever the test adds

private:
    QString m_game, m_careers;
};
