// The registry makes a command when it is first asked for and keeps it: what
// find() gives is the command the help lists, each name finds its own, and no
// other word finds one.
#include "cli/registry.h"

#include <QtTest>

class TestRegistry : public QObject {
    Q_OBJECT
private slots:
    // First: nothing is made yet when it runs.
    void aCommandFoundFirstIsTheOneListed();
    void eachNameFindsItsOwn();
    void otherWordsFindNothing_data();
    void otherWordsFindNothing();
};

void TestRegistry::aCommandFoundFirstIsTheOneListed()
{
    const Command *history = Registry::find(QStringLiteral("history"));
    QVERIFY(history);
    QCOMPARE(history->name, QStringLiteral("history"));
    QCOMPARE(Registry::find(QStringLiteral("history")), history);
    const Command &window = Registry::window();
    QVERIFY(window.name.isEmpty());
    QCOMPARE(&Registry::window(), &window);
    const QList<const Command *> &all = Registry::commands();
    QCOMPARE(all.first(), &window);
    QVERIFY(all.contains(history));
    QCOMPARE(&Registry::commands(), &all);
}

void TestRegistry::eachNameFindsItsOwn()
{
    const QList<const Command *> &all = Registry::commands();
    QVERIFY(all.size() > 1);
    QSet<QString> names;
    for (const Command *c : all.mid(1)) {
        QVERIFY(!c->name.isEmpty());
        QVERIFY2(!names.contains(c->name), qPrintable(c->name));
        names << c->name;
        QCOMPARE(Registry::find(c->name), c);
        // What its factory made, under the name the registry gave it.
        QVERIFY2(!c->verbs.isEmpty() && !c->options.isEmpty(), qPrintable(c->name));
    }
}

void TestRegistry::otherWordsFindNothing_data()
{
    QTest::addColumn<QString>("word");
    QTest::newRow("empty, the window's") << QString();
    QTest::newRow("another case") << QStringLiteral("History");
    QTest::newRow("a part") << QStringLiteral("histor");
    QTest::newRow("longer") << QStringLiteral("historyx");
    QTest::newRow("with a space") << QStringLiteral("history ");
    QTest::newRow("an option") << QStringLiteral("--help");
    QTest::newRow("a folder") << QStringLiteral("/tmp");
}

void TestRegistry::otherWordsFindNothing()
{
    QFETCH(QString, word);
    QCOMPARE(Registry::find(word), nullptr);
}

QTEST_GUILESS_MAIN(TestRegistry)
#include "test_registry.moc"
