// The editor's actions without a window: what one action does to the
// files, and how a failure stops it. This program links no widgets.
#include "actions/basecfg.h"
#include "actions/gameedit.h"
#include "actions/gamefiles.h"
#include "actions/replacements.h"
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
        QVERIFY(Replacements::apply(e, GameFiles::Packs::ArmourRaise, GameFiles::Boat::IIA).failed());
        QVERIFY(FatigueSwitch::restoreDefault(e).failed());
        QVERIFY(e.end().failed());
        QCOMPARE(told, 1);
        auto after = Fixtures::snapshot(game());
        QCOMPARE(after.size(), before.size() - 1);
        after.insert("UboatD.dat", before.value("UboatD.dat"));
        QCOMPARE(after, before);
    }
};

QTEST_GUILESS_MAIN(TestActions)
#include "test_actions.moc"
