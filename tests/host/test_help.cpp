// The README shows what `saltmere-edit --help` prints; a reader who looks an
// option up there must find the program saying the same. Needs SALTMERE_EDIT
// and SALTMERE_README (tests/CMakeLists.txt).

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The indented block after the line that introduces the help, without its
// four spaces of indent and without the blank lines at its end.
QStringList readmeHelp()
{
    QFile file(QStringLiteral(SALTMERE_README));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    QStringList block;
    qsizetype i = 0;
    while (i < lines.size() && !lines[i].contains(QLatin1String("`saltmere-edit --help` prints")))
        ++i;
    while (i < lines.size() && !lines[i].startsWith(QLatin1String("    ")))
        ++i;
    for (; i < lines.size(); ++i) {
        if (lines[i].startsWith(QLatin1String("    ")))
            block << lines[i].mid(4);
        else if (lines[i].trimmed().isEmpty())
            block << QString();
        else
            break;
    }
    while (!block.isEmpty() && block.last().isEmpty())
        block.removeLast();
    return block;
}
} // namespace

class TestHelp : public QObject
{
    Q_OBJECT
private slots:
    void readmeShowsTheHelp();
};

void TestHelp::readmeShowsTheHelp()
{
    const QStringList readme = readmeHelp();
    QVERIFY2(readme.size() > 10, "README.md shows no help block after \"`saltmere-edit --help` prints\"");

    QTemporaryDir config;
    QVERIFY(config.isValid());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The README names the documents folder of a user "player" on Linux.
    env.insert(QStringLiteral("HOME"), QStringLiteral("/home/player"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SALTMERE_EDIT), {QStringLiteral("--help")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    QString help = QString::fromUtf8(p.readAllStandardOutput());
    help.remove(u'\r');

#ifdef Q_OS_WIN
    // Windows has its own documents folder, whose length moves the line
    // breaks: the same words are what is compared.
    const QString documents =
        QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    QVERIFY(help.contains(documents));
    const QString readmeDocuments = QStringLiteral("/home/player/Documents");
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QCOMPARE(help.replace(documents, readmeDocuments).remove(space), readme.join(QString()).remove(space));
#else
    QStringList lines = help.split(u'\n');
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Line by line, so that a difference names its line.
    for (qsizetype i = 0; i < qMax(lines.size(), readme.size()); ++i) {
        if (lines.value(i) != readme.value(i))
            QFAIL(qPrintable(QStringLiteral("line %1 of the help differs\n   README.md: %2\n   --help:    %3")
                                 .arg(i + 1)
                                 .arg(readme.value(i), lines.value(i))));
    }
#endif
}

QTEST_GUILESS_MAIN(TestHelp)
#include "test_help.moc"
