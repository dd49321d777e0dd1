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
        QVERIFY(Loadout::setCount(e, GameFiles::Boat::VIIC, 0, Reserve, "2", 2));
        QVERIFY(e.end());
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
        QVERIFY(FatigueSwitch::switchOff(e));
        QVERIFY(!Replacements::apply(e, GameFiles::Packs::ArmourRaise, GameFiles::Boat::IIA));
        QVERIFY(!FatigueSwitch::restoreDefault(e));
        QVERIFY(!e.end());
        QCOMPARE(told, 1);
        auto after = Fixtures::snapshot(game());
        QCOMPARE(after.size(), before.size() - 1);
        after.insert("UboatD.dat", before.value("UboatD.dat"));
        QCOMPARE(after, before);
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
        QVERIFY(e.end());
        QVERIFY(before != "0.00");
        QVERIFY(FatigueSwitch::switchOff(e));
        QVERIFY(e.end());
        QCOMPARE(e.get(F::section, key, GameFiles::basicCfg), QString("0.00"));
        QVERIFY(e.end());

        QByteArray changed = Fixtures::readFile(cfg());
        const qsizetype size = changed.size();
        changed.replace(key.toLatin1() + "=0.00\r\n", key.toLatin1() + "=0.07\r\n");
        QVERIFY(changed != Fixtures::readFile(cfg()));
        QCOMPARE(changed.size(), size);
        QVERIFY(Fixtures::writeFile(cfg(), changed));
        QCOMPARE(e.get(F::section, key, GameFiles::basicCfg), QString("0.07"));
        QVERIFY(e.end());

        QVERIFY(Fixtures::writeFile(cfg(), original));
        QCOMPARE(e.get(F::section, key, GameFiles::basicCfg), before);
        QVERIFY(FatigueSwitch::switchOff(e));
        QVERIFY(e.end());
        QCOMPARE(e.get(F::section, key, GameFiles::basicCfg), QString("0.00"));
        QVERIFY(e.end());
    }
};

QTEST_GUILESS_MAIN(TestActions)
#include "test_actions.moc"
