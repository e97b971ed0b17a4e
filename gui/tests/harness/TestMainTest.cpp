// The shared test main: every program runs offscreen in folders of its own,
// and nothing the code asks the desktop to open is opened.
#include "support/QxTest.h"

#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QTest>

// Checks two things the harness promises every test program. The first test ties the platform
// name, the environment folders and Qt's temporary path to one scratch root; the second reads back
// the list of addresses recorded when code calls QDesktopServices.
class TestMainTest : public QObject {
    Q_OBJECT

  private slots:
    void runsOffscreenInFoldersOfItsOwn();
    void openedUrlsAreCaught();
};

void TestMainTest::runsOffscreenInFoldersOfItsOwn()
{
    QCOMPARE(QGuiApplication::platformName(), QString("offscreen"));
    const QString root = qx::test::scratchRoot();
    QVERIFY(!root.isEmpty());
    // The slash added to the root keeps out a neighbour: with root /tmp/a, the folder /tmp/ab
    // passes a bare prefix check but not this one.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
        const QString value = QString::fromLocal8Bit(qgetenv(name));
        QVERIFY2(value.startsWith(root + "/") && QDir(value).exists(), name);
    }
    QVERIFY(QDir::tempPath().startsWith(root));
    QVERIFY(qgetenv("TMP").isEmpty() && qgetenv("TEMP").isEmpty());
}

void TestMainTest::openedUrlsAreCaught()
{
    // The record outlives a single call, so it is emptied first; otherwise the count of 2 and
    // positions 0 and 1 mean nothing.
    qx::test::clearOpenedUrls();
    QVERIFY(QDesktopServices::openUrl(QUrl("https://www.example.com/help?x=1")));
    QVERIFY(QDesktopServices::openUrl(QUrl::fromLocalFile("/tmp/report.txt")));
    QTRY_COMPARE(qx::test::openedUrls().size(), 2);
    QCOMPARE(qx::test::openedUrls().at(0), QUrl("https://www.example.com/help?x=1"));
    QCOMPARE(qx::test::openedUrls().at(1), QUrl::fromLocalFile("/tmp/report.txt"));
}

QX_TEST_CLASS(TestMainTest)
#include "TestMainTest.moc"
