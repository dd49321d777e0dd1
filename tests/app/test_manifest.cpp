// The application manifest inside the Windows program, read back out of the
// built .exe as Windows reads it when it starts the program.
#include <QtTest>

#include <windows.h>

class TestManifest : public QObject {
    Q_OBJECT
private slots:
    void manifestAsWindowsReadsIt_data()
    {
        QTest::addColumn<QString>("expected");
        QTest::newRow("no elevation") << R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)";
        QTest::newRow("Windows 7") << "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}";
        QTest::newRow("Windows 8") << "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}";
        QTest::newRow("Windows 8.1") << "{1f676c76-80e1-4239-95bb-83d0f6d0da78}";
        QTest::newRow("Windows 10 and 11") << "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}";
        QTest::newRow("long paths") << ">true</longPathAware>";
        QTest::newRow("per-monitor DPI v2") << ">PerMonitorV2</dpiAwareness>";
    }

    void manifestAsWindowsReadsIt()
    {
        QFETCH(QString, expected);
        const std::wstring exe = QDir::toNativeSeparators(QStringLiteral(SALTMERE_EDIT)).toStdWString();
        HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        QVERIFY2(module, "the program cannot be opened as an image");
        HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)); // RT_MANIFEST
        QVERIFY2(resource, "no manifest resource 1");
        HGLOBAL loaded = LoadResource(module, resource);
        const QByteArray manifest(static_cast<const char *>(LockResource(loaded)), int(SizeofResource(module, resource)));
        FreeLibrary(module);
        QVERIFY2(manifest.contains(expected.toUtf8()), manifest.constData());
        // One manifest only: a second (a toolchain's default) would be ignored or refused.
        QCOMPARE(manifest.count("<assembly "), 1);
    }
};

QTEST_GUILESS_MAIN(TestManifest)
#include "test_manifest.moc"
