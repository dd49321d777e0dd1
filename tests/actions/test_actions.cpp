// The editor's actions without a window: what one action does to the
// files, and how a failure stops it. This program links no widgets.
#include "actions/basecfg.h"
#include "actions/career.h"
#include "actions/gameedit.h"
#include "actions/gamefiles.h"
#include "actions/replacements.h"
#include "storage/gamelock.h"
#include "support/gamefixture.h"

#include <QtTest>

class TestActions : public QObject, public GameFixture {
    Q_OBJECT

private slots:
    void init() { QCOMPARE(makeGame(), QString()); }

    void reserveCountFillsAndEmptiesSlots()
    {
        using namespace GameFiles::Torpedo;
        GameEdit e = edit();
        QVERIFY(Loadout::setCount(e, GameFiles::Boat::VIIC, 0, Reserve, "2", 2).ok());
        QVERIFY(e.end().ok());
        GameEdit after = edit();
        QCOMPARE(Loadout::count(after, GameFiles::Boat::VIIC, Reserve), QString("2"));
        QVERIFY(!Loadout::slotType(after, GameFiles::Boat::VIIC, 0, Reserve, 0).isEmpty());
        QVERIFY(!Loadout::slotType(after, GameFiles::Boat::VIIC, 0, Reserve, 1).isEmpty());
        for (int s = 2; s <= maxReserveSlot; ++s)
            QVERIFY2(Loadout::slotType(after, GameFiles::Boat::VIIC, 0, Reserve, s).isEmpty(), qPrintable(QString::number(s)));
    }

    // A failed write stops the action: nothing of it reaches the disk, and
    // the caller is told once.
    void failureStopsTheActionAndIsToldOnce()
    {
        const auto before = Fixtures::snapshot(game());
        QFile::remove(game() + "/UboatD.dat");
        GameEdit e = edit();
        int told = 0;
        e.onFailure = [&](const Error &f) {
            ++told;
            QCOMPARE(f.kind, Error::Kind::Read);
            QVERIFY(failureMessage(f).contains("UboatD.dat"));
        };
        QVERIFY(FatigueSwitch::switchOff(e).ok());
        // Each call after the failure returns it, the one told.
        const Result<void> replaced = Replacements::apply(e, GameFiles::Packs::ArmourRaise, GameFiles::Boat::IIA);
        QVERIFY(replaced.failed());
        QCOMPARE(replaced.error().kind, Error::Kind::Read);
        QVERIFY(failureMessage(replaced.error()).contains("UboatD.dat"));
        const Result<void> restored = FatigueSwitch::restoreDefault(e);
        QVERIFY(restored.failed());
        QCOMPARE(failureMessage(restored.error()), failureMessage(replaced.error()));
        const Result<void> ended = e.end();
        QVERIFY(ended.failed());
        QCOMPARE(failureMessage(ended.error()), failureMessage(replaced.error()));
        QCOMPARE(told, 1);
        auto after = Fixtures::snapshot(game());
        QCOMPARE(after.size(), before.size() - 1);
        after.insert("UboatD.dat", before.value("UboatD.dat"));
        QCOMPARE(after, before);
    }

    // A file the action needs that is missing stops it with that failure,
    // told once; what it wrote before is dropped.
    void aMissingFileIsTheActionsFailure()
    {
        const QString career = careers() + "/王海";
        const QString crew = GameFiles::Career::crewFile(career, 0, Crew::Mode::AfterPatrol, GameFiles::Career::crewExtension);
        QVERIFY(QFile::remove(crew));
        const auto before = Fixtures::snapshot(careers());
        GameEdit e = edit();
        QList<Error> told;
        e.onFailure = [&](const Error &f) { told << f; };
        const Result<void> made = Crew::makeInvincible(e, career, 0, Crew::Mode::AfterPatrol);
        QVERIFY(made.failed());
        QCOMPARE(made.error().kind, Error::Kind::MissingFile);
        QCOMPARE(told.size(), 1);
        QCOMPARE(failureMessage(told[0]), failureMessage(made.error()));
        QVERIFY(e.end().failed());
        QCOMPARE(Fixtures::snapshot(careers()), before);
    }

    // Another writer in the way is the action's one failure: the files the
    // action then cannot see are not missing to it, nor told as missing.
    void aWriterInTheWayIsTheOnlyFailureTold()
    {
        auto other = GameLock::take(locks(), {careers()}, "测试中的另一个修改器");
        QVERIFY(other);
        GameEdit e = edit();
        e.lockFolders({game(), careers()}, QStringLiteral("测试"));
        QList<Error> told;
        e.onFailure = [&](const Error &f) { told << f; };
        const Result<void> made = Crew::makeInvincible(e, careers() + "/王海", 0, Crew::Mode::AfterPatrol);
        QVERIFY(made.failed());
        QCOMPARE(made.error().kind, Error::Kind::Busy);
        QCOMPARE(told.size(), 1);
        QCOMPARE(told[0].kind, Error::Kind::Busy);
        QVERIFY(e.end().failed());
        other->release();
        QVERIFY(Crew::makeInvincible(e, careers() + "/王海", 0, Crew::Mode::AfterPatrol).ok());
        QVERIFY(e.end().ok());
        QCOMPARE(told.size(), 1);
    }

    // The guard's no stops the action before its first change of a career:
    // nothing written, nothing told, every later call of the action returns
    // the same outcome, and the next action asks again.
    void aNoFromTheGuardIsDeclinedAndToldToNoOne_data()
    {
        QTest::addColumn<bool>("wholeFile"); // a file replaced whole, or a value set
        QTest::newRow("value") << false;
        QTest::newRow("whole file") << true;
    }
    void aNoFromTheGuardIsDeclinedAndToldToNoOne()
    {
        QFETCH(bool, wholeFile);
        const QString career = careers() + "/王海";
        const QString crew = GameFiles::Career::crewFile(career, 0, Crew::Mode::AfterPatrol, GameFiles::Career::crewExtension);
        const auto before = Fixtures::snapshot(careers());
        const auto gameBefore = Fixtures::snapshot(game());
        GameEdit e = edit();
        int asked = 0, told = 0;
        bool allow = false;
        e.guardChanges(careers(), [&] {
            ++asked;
            return allow;
        });
        e.onFailure = [&](const Error &) { ++told; };
        // The game's own files are not guarded.
        QVERIFY(FatigueSwitch::switchOff(e).ok());
        QCOMPARE(asked, 0);
        const Result<void> refused = wholeFile ? e.replaceFiles({{crew, QByteArray("[CREW_MEMBER_0]\r\n")}})
                                               : Crew::makeInvincible(e, career, 0, Crew::Mode::AfterPatrol);
        QVERIFY(refused.failed());
        QVERIFY(refused.error().declined());
        QCOMPARE(failureMessage(refused.error()), QString());
        QCOMPARE(asked, 1);
        const Result<void> later = e.set(GameFiles::Fatigue::section, GameFiles::Fatigue::markerKey, "1", GameFiles::basicCfg);
        QVERIFY(later.failed());
        QVERIFY(later.error().declined());
        const Result<void> ended = e.end();
        QVERIFY(ended.failed());
        QVERIFY(ended.error().declined());
        QCOMPARE(told, 0);
        QCOMPARE(Fixtures::snapshot(careers()), before);
        QCOMPARE(Fixtures::snapshot(game()), gameBefore);

        allow = true;
        QVERIFY(Crew::makeInvincible(e, career, 0, Crew::Mode::AfterPatrol).ok());
        QCOMPARE(asked, 2);
        QVERIFY(e.end().ok());
        QVERIFY(Fixtures::snapshot(careers()) != before);
        QCOMPARE(told, 0);
    }

    // One edit kept from press to press, as the window keeps it: what
    // another program leaves in a file between two presses is what the next
    // one reads, also a change of one value in place, or the bytes an earlier
    // press read put back.
    void aKeptEditReadsWhatAnotherWriterLeft()
    {
        namespace F = GameFiles::Fatigue;
        const QString key = QStringLiteral("RegularFactor00");
        const QByteArray original = Fixtures::readFile(cfg());
        GameEdit e = edit();
        const QString before = e.get(F::section, key, GameFiles::basicCfg);
        QVERIFY(e.end().ok());
        QVERIFY(before != "0.00");
        QVERIFY(FatigueSwitch::switchOff(e).ok());
        QVERIFY(e.end().ok());
        QCOMPARE(e.get(F::section, key, GameFiles::basicCfg), QString("0.00"));
        QVERIFY(e.end().ok());

        QByteArray changed = Fixtures::readFile(cfg());
        const qsizetype size = changed.size();
        changed.replace(key.toLatin1() + "=0.00\r\n", key.toLatin1() + "=0.07\r\n");
        QVERIFY(changed != Fixtures::readFile(cfg()));
        QCOMPARE(changed.size(), size);
        QVERIFY(Fixtures::writeFile(cfg(), changed));
        QCOMPARE(e.get(F::section, key, GameFiles::basicCfg), QString("0.07"));
        QVERIFY(e.end().ok());

        QVERIFY(Fixtures::writeFile(cfg(), original));
        QCOMPARE(e.get(F::section, key, GameFiles::basicCfg), before);
        QVERIFY(FatigueSwitch::switchOff(e).ok());
        QVERIFY(e.end().ok());
        QCOMPARE(e.get(F::section, key, GameFiles::basicCfg), QString("0.00"));
        QVERIFY(e.end().ok());
    }
};

QTEST_GUILESS_MAIN(TestActions)
#include "test_actions.moc"
