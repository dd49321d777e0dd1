// What a crash or a failed file call leaves behind, at every file call of
// every change of several files; what the journal trusts; what the exit
// status says. The faults come from the storage test hook, in a build of
// the script commands made for it (saltmere-edit-faulty).
#include "actions/backups.h"
#include "demo/demodata.h"
#include "storage/journal.h"
#include "storage/sysfile.h"
#include "support/fixtures.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run {
    int code = -1;
    QByteArray out, err;
};

using Files = QMap<QString, QByteArray>;

// Every file below each folder, by the folder's name and the path below it.
Files state(const QMap<QString, QString> &folders)
{
    Files all;
    for (auto it = folders.begin(); it != folders.end(); ++it) {
        const Files files = Fixtures::snapshot(it.value());
        for (auto f = files.begin(); f != files.end(); ++f)
            all.insert(it.key() + u':' + f.key(), f.value());
    }
    return all;
}

// The files that differ between two states, for a readable failure.
QString difference(const Files &a, const Files &b)
{
    QStringList out;
    QStringList keys = a.keys() + b.keys();
    keys.removeDuplicates();
    for (const QString &k : keys)
        if (a.value(k) != b.value(k) || a.contains(k) != b.contains(k))
            out << k;
    return out.join(QStringLiteral(", "));
}
} // namespace

class TestStorage : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    Files m_start; // the work folders after the row's setup

    QString game() const { return m_dir.filePath("游戏"); }
    QString careers() const { return m_dir.filePath("生涯"); }
    QString data() const { return m_dir.filePath("data"); }
    QString journal() const { return data() + "/journal"; }
    QMap<QString, QString> played() const { return {{"game", game()}, {"careers", careers()}}; }
    QMap<QString, QString> everything() const { return {{"game", game()}, {"careers", careers()}, {"data", data()}}; }

    Run run(const QStringList &args, const QString &fault = QString()) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!fault.isEmpty())
            env.insert("SALTMERE_TEST_FAULT", fault);
        env.insert("SALTMERE_DATA_DIR", data());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(game());
        p.start(fault.isEmpty() ? QStringLiteral(SALTMERE_EDIT) : QStringLiteral(SALTMERE_EDIT_FAULTY), args);
        Run r;
        if (!Fixtures::finishes(p)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }

    // Any start of the program finishes or drops what a crash left.
    Run recover() const { return run({"backups", "list", "--careers-dir", careers()}); }

    void fresh()
    {
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        QCOMPARE(DemoData::writeGameFolder(game(), careers()), QString());
    }

    // Back to the state after the row's setup, quicker than a new demo folder.
    void reset()
    {
        for (const QString &f : {game(), careers(), data()})
            QDir(f).removeRecursively();
        for (auto it = m_start.begin(); it != m_start.end(); ++it) {
            const int colon = it.key().indexOf(u':');
            const QString root = everything().value(it.key().left(colon));
            QVERIFY(Fixtures::writeFile(root + u'/' + it.key().mid(colon + 1), it.value()));
        }
        QDir().mkpath(journal());
    }

    // The name of the newest backup run.
    QString newestRun() const
    {
        const Run list = recover();
        return QString::fromUtf8(list.out.split('\n').value(0).split('\t').value(0));
    }

    QStringList journals() const
    {
        QStringList found;
        QDirIterator it(journal(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }

    // Every run listed has every listed copy, of its listed size.
    QString brokenBackups() const
    {
        const BackupStore store(game(), careers() + "/", data() + "/backups");
        QStringList broken;
        for (const BackupStore::Run &r : store.runs())
            for (const BackupStore::Entry &e : r.files)
                if (e.existed && QFileInfo(e.copy).size() != e.size)
                    broken << r.name + ": " + e.label();
        return broken.join(", ");
    }

    void setUpRow(const QStringList &setup, QStringList *args)
    {
        fresh();
        if (!setup.isEmpty())
            QCOMPARE(run(setup).code, 0);
        for (QString &a : *args)
            if (a == "RUN")
                a = newestRun();
        QVERIFY(!args->contains(QString()));
        m_start = state(everything());
    }

private slots:
    // For every change of several files (and one of a single file): a kill
    // at each file call, then two starts; and a failure of each file call.
    // Whatever happened, the game's and careers' files are all as before or
    // all as after, nothing of the program's is left in them, no journal
    // remains, and every backup listed is whole; an exit status of 1 means
    // nothing changed, 0 and 3 that all did.
    void killOrFailAtEveryFileCall_data()
    {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QStringList>("args");
        const QStringList none;
        const QStringList where{"--careers-dir", careers()};
        QTest::newRow("replace torpedo raise") << none << QStringList{"replace", "torpedo", "raise"};
        QTest::newRow("replace torpedo restore")
            << QStringList{"replace", "torpedo", "raise"} << QStringList{"replace", "torpedo", "restore"};
        QTest::newRow("replace armour raise VIIC") << none << QStringList{"replace", "armour", "raise", "VIIC"};
        QTest::newRow("restore-default") << QStringList{"fatigue", "off"} << QStringList{"restore-default"};
        QTest::newRow("crew invincible") << none << QStringList{"crew", "invincible", "王海", "1"} + where;
        QTest::newRow("crew restore") << QStringList{"crew", "invincible", "王海", "1"} + where
                                      << QStringList{"crew", "restore", "王海", "1"} + where;
        QTest::newRow("backups restore RUN")
            << QStringList{"replace", "torpedo", "raise"} << QStringList{"backups", "restore", "RUN"} + where;
        QTest::newRow("fatigue off") << none << QStringList{"fatigue", "off"};
    }

    void killOrFailAtEveryFileCall()
    {
        QFETCH(QStringList, setup);
        QFETCH(QStringList, args);
        setUpRow(setup, &args);
        if (QTest::currentTestFailed())
            return;
        const Files before = state(played());
        const Run clean = run(args, "count");
        QCOMPARE(clean.code, 0);
        const auto m = QRegularExpression("file calls: (\\d+)").match(QString::fromUtf8(clean.err));
        QVERIFY2(m.hasMatch(), clean.err.constData());
        const int calls = m.captured(1).toInt();
        const Files after = state(played());
        QVERIFY(after != before);
        QCOMPARE(journals(), QStringList());

        for (int n = 1; n <= calls; ++n) {
            for (const bool kill : {true, false}) {
                const QString at = QStringLiteral("%1 at file call %2 of %3").arg(kill ? "kill" : "EIO").arg(n).arg(calls);
                reset();
                const Run faulty = run(args, kill ? QStringLiteral("crash:%1").arg(n) : QStringLiteral("fail:%1:EIO").arg(n));
                if (kill) {
                    QVERIFY2(faulty.code == 86, qPrintable(at));
                } else {
                    QVERIFY2(faulty.code == 0 || faulty.code == 1 || faulty.code == 3,
                             qPrintable(at + ": exit " + QString::number(faulty.code) + " " + faulty.err));
                }
                for (int start = 0; start < (kill ? 2 : 1); ++start) {
                    const Run next = recover();
                    QVERIFY2(next.code == 0, qPrintable(at + ": " + next.err));
                }
                const Files now = state(played());
                if (kill) {
                    QVERIFY2(now == before || now == after,
                             qPrintable(at + ": " + difference(now, before) + " / " + difference(now, after)));
                } else if (faulty.code == 1) {
                    QVERIFY2(now == before, qPrintable(at + ": said nothing changed, but " + difference(now, before) +
                                                       "; " + faulty.err));
                } else {
                    QVERIFY2(now == after, qPrintable(at + ": said it changed, but " + difference(now, after)));
                }
                QVERIFY2(journals().isEmpty(), qPrintable(at + ": " + journals().join(", ")));
                const QString broken = brokenBackups();
                QVERIFY2(broken.isEmpty(), qPrintable(at + ": " + broken));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestStorage)
#include "test_storage.moc"
