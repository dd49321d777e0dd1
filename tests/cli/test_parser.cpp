// The one parser of every command line: which handler a verb's words choose,
// what is left for it, and the kind of each mistake (which callers decide on,
// never its text).
#include "cli/parser.h"

#include <QtTest>

namespace {
// A command of the same shape as the real ones; each handler answers with
// its own number.
Command sample()
{
    // Each handler keeps its own copy of n, so it still works after sample() has returned. It
    // ignores its Call, which lets the tests run it with an empty one.
    const auto answer = [](int n) { return [n](const Call &) { return n; }; };
    Command c;
    c.name = QStringLiteral("sample");
    // The tests index these verbs by position, so their order matters. The first verb lists all
    // four pairs of two first and two second words, which is what lets its synopsis fold into two
    // groups.
    c.verbs = {
        {{{{"armour", "raise"}, answer(1)},
          {{"armour", "restore"}, answer(2)},
          {{"speed", "raise"}, answer(3)},
          {{"speed", "restore"}, answer(4)}},
         {QStringLiteral("BOAT")},
         QString()},
        {{{{"list"}, answer(5)}}, {QStringLiteral("[RUN]")}, QString()},
        {{{{"export"}, answer(6)}}, {QStringLiteral("[ID...]"), QStringLiteral("FILE")}, QString()},
    };
    // The text "0|1" names the value in messages and also limits it: --mode 2 is refused. An
    // option without such text, like force, is a switch and takes no value.
    c.options = {Options::help(), {QStringLiteral("mode"), QStringLiteral("0|1")}, {QStringLiteral("force")}};
    return c;
}
} // namespace

// QTest stores column values as QVariant, so the enum must be a declared metatype before addColumn
// and QFETCH use it, and the macro belongs outside any namespace.
Q_DECLARE_METATYPE(UsageError::Kind)

class TestParser : public QObject {
    Q_OBJECT
private slots:
    void synopsisGroupsTheChoices();
    void wordsChooseTheHandler_data();
    void wordsChooseTheHandler();
    void mistakesHaveAKind_data();
    void mistakesHaveAKind();
};

void TestParser::synopsisGroupsTheChoices()
{
    const Command c = sample();
    QCOMPARE(c.verbs[0].synopsis(), QStringLiteral("armour|speed raise|restore BOAT"));
    QCOMPARE(c.verbs[2].synopsis(), QStringLiteral("export [ID...] FILE"));
}

void TestParser::wordsChooseTheHandler_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("handler");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("options");
    QTest::newRow("first choices") << QStringList{"armour", "raise", "IIA"} << 1 << QStringList{"IIA"} << QStringList();
    QTest::newRow("other choices") << QStringList{"speed", "restore", "XXI"} << 4 << QStringList{"XXI"} << QStringList();
    // The 1 goes to --mode and is not tried as a verb's word. The expected keys are in
    // alphabetical order, not the order typed.
    QTest::newRow("options anywhere") << QStringList{"--mode", "1", "armour", "restore", "--force", "VIIC"} << 2
                                      << QStringList{"VIIC"} << QStringList{"force", "mode"};
    QTest::newRow("optional left out") << QStringList{"list"} << 5 << QStringList() << QStringList();
    // FILE needs one argument, so out.txt is kept for it and ID... covers 3 and #4. The result is
    // still one flat list in the order typed.
    QTest::newRow("repeated before the last") << QStringList{"export", "3", "#4", "out.txt"} << 6
                                              << QStringList{"3", "#4", "out.txt"} << QStringList();
    QTest::newRow("after --, no option") << QStringList{"list", "--", "--force"} << 5 << QStringList{"--force"}
                                         << QStringList();
    QTest::newRow("a negative number") << QStringList{"list", "-5"} << 5 << QStringList{"-5"} << QStringList();
}

void TestParser::wordsChooseTheHandler()
{
    QFETCH(QStringList, args);
    QFETCH(int, handler);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, options);
    const Command c = sample();
    const Parsed p = parse(c, args);
    // The message may be evaluated even when the check passes, so it must not dereference an
    // absent error.
    QVERIFY2(!p.error, qPrintable(p.error ? p.error->text : QString()));
    // A failed check returns from the test here, before the next line dereferences the choice.
    QVERIFY(p.choice);
    QCOMPARE(p.choice->run(Call()), handler);
    QCOMPARE(p.arguments, arguments);
    QCOMPARE(p.options.keys(), options);
}

void TestParser::mistakesHaveAKind_data()
{
    using K = UsageError::Kind;
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<K>("kind");
    QTest::addColumn<QString>("text");
    // First words are offered once each in the order of the verbs, though armour and speed each
    // occur in two pairs.
    QTest::newRow("no word") << QStringList() << K::MissingArgument << "缺少参数：armour|speed|list|export";
    QTest::newRow("second word missing") << QStringList{"armour"} << K::MissingArgument << "缺少参数：raise|restore";
    QTest::newRow("argument missing") << QStringList{"speed", "raise"} << K::MissingArgument << "缺少参数：BOAT";
    QTest::newRow("unknown word") << QStringList{"armour", "lower"} << K::UnknownCommand
                                  << "未知的命令：sample armour lower";
    // The optional RUN takes a, so only b is left over and named.
    QTest::newRow("too many") << QStringList{"list", "a", "b"} << K::ExtraArguments << "多余的参数：b";
    QTest::newRow("unknown option") << QStringList{"list", "--frob=1"} << K::Option << "未知的选项：--frob";
    // The argument is quoted whole here, while an unknown option is named without its =1.
    QTest::newRow("switch with a value") << QStringList{"list", "--force=1"} << K::Option << "选项 --force 不带值：--force=1";
    QTest::newRow("value missing") << QStringList{"list", "--mode"} << K::Option << "缺少参数：--mode 0|1";
    QTest::newRow("empty value") << QStringList{"list", "--mode="} << K::Option << "选项 --mode 的值不能为空";
    QTest::newRow("not a choice") << QStringList{"list", "--mode", "2"} << K::Option << "--mode 只能是 0、1：2";
}

void TestParser::mistakesHaveAKind()
{
    QFETCH(QStringList, args);
    QFETCH(UsageError::Kind, kind);
    QFETCH(QString, text);
    const Parsed p = parse(sample(), args);
    // This guards the two dereferences below when parse() wrongly accepts the words.
    QVERIFY(p.error);
    QCOMPARE(p.error->kind, kind);
    QCOMPARE(p.error->text, text);
}

QTEST_GUILESS_MAIN(TestParser)
#include "test_parser.moc"
