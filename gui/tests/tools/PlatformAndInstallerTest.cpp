// The platform facts the program reports, and the installer's language read
// from a file.
#include "support/QxTest.h"

#include "tools/DesktopInstallerInfo.h"
#include "tools/PlatformInfo.h"

#include <QDir>
#include <QFile>
#include <QTest>

using qx::tools::DesktopInstallerInfo;

// Compares the reported platform facts with fixed values and drives DesktopInstallerInfo from a
// file's bytes to a language code. The file's text is an identifier that LANG_MAP turns into a
// code; content without a match gives an empty language. The tests write real files below the
// scratch root and read them through both the constructor and setFile().
class PlatformAndInstallerTest : public QObject {
    Q_OBJECT

  private slots:
    void platformFacts();
    void theLanguageMap();
    void installerLanguages_data();
    void installerLanguages();
    void anUnusableFileKeepsTheLanguageFound();
};

void PlatformAndInstallerTest::platformFacts()
{
    // Repeated calls must keep giving the same answer.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(qx::tools::getOsType(), 2);
    QCOMPARE(qx::tools::getOsWordSize(), 8);
    QCOMPARE(qx::tools::getOsVersion(), qx::tools::kOsVersion);
}

void PlatformAndInstallerTest::theLanguageMap()
{
    DesktopInstallerInfo info;
    QCOMPARE(info.getLanguage(), QString());
    QCOMPARE(DesktopInstallerInfo::LANG_MAP.size(), 21);
    // The two lists pair up by position. Since the map has 21 entries and these are 21 different
    // identifiers, no other key can be in it; codes may repeat, as EN does for 1033 and 2057.
    const QStringList ids = {"1033", "2057", "1036", "1040", "1031", "1034", "2052", "1041", "3076", "1028", "1025",
                             "1030", "1042", "1049", "2070", "1043", "1044", "1045", "1053", "1055", "1029"};
    const QStringList codes = {"EN", "EN", "FR", "IT", "GE", "ES", "SC", "JP", "ZH", "ZH", "AR",
                               "DA", "KO", "RU", "PT", "NL", "NO", "PL", "SV", "TR", "CS"};
    for (int i = 0; i < ids.size(); ++i)
        QCOMPARE(DesktopInstallerInfo::LANG_MAP.value(ids[i]), codes[i]);
    // Filled once: a second object does not add to it.
    DesktopInstallerInfo second;
    QCOMPARE(DesktopInstallerInfo::LANG_MAP.size(), 21);
}

void PlatformAndInstallerTest::installerLanguages_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("language");
    QTest::newRow("1036 and a line feed") << "file" << QByteArray("1036\n") << "FR";
    QTest::newRow("2057") << "file" << QByteArray("2057") << "EN";
    QTest::newRow("blanks around") << "file" << QByteArray(" \t1041\r\n") << "JP";
    // The length is given (4 digits, the zero byte, 7 letters) because the array would otherwise
    // end at the zero byte.
    QTest::newRow("a zero byte ends the text") << "file" << QByteArray("1049\0garbage", 12) << "RU";
    QTest::newRow("unknown") << "file" << QByteArray("9999\n") << "";
    // Neither identifier wins when there are two.
    QTest::newRow("two identifiers") << "file" << QByteArray("1036\n1033\n") << "";
    QTest::newRow("empty") << "file" << QByteArray() << "";
    QTest::newRow("folder") << "folder" << QByteArray() << "";
    QTest::newRow("missing") << "missing" << QByteArray() << "";
}

void PlatformAndInstallerTest::installerLanguages()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(QString, language);
    const QString path = qx::test::scratchRoot() + "/home/installer-language";
    // The previous row may have left a folder or a file here; each of the two calls clears one
    // kind.
    QDir(path).removeRecursively();
    QFile::remove(path);
    if (kind == "file") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is closed, and so flushed, when this block ends, before it is read below.
        QCOMPARE(file.write(content), qint64(content.size()));
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    }
    QCOMPARE(DesktopInstallerInfo(QFileInfo(path)).getLanguage(), language);
    DesktopInstallerInfo later;
    later.setFile(QFileInfo(path));
    QCOMPARE(later.getLanguage(), language);
}

void PlatformAndInstallerTest::anUnusableFileKeepsTheLanguageFound()
{
    const QString folder = qx::test::scratchRoot() + "/home/installer";
    QVERIFY(QDir().mkpath(folder + "/sub"));
    QFile file(folder + "/lang");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("1036");
    // Without closing, the text could still sit in the buffer when the constructor reads the file.
    file.close();
    DesktopInstallerInfo info(QFileInfo(folder + "/lang"));
    QCOMPARE(info.getLanguage(), QString("FR"));
    // On a new object a folder gives an empty language; here the earlier result must survive it.
    info.setFile(QFileInfo(folder + "/sub"));
    QCOMPARE(info.getLanguage(), QString("FR"));
    info.setFile(QFileInfo(folder + "/none"));
    QCOMPARE(info.getLanguage(), QString("FR"));
    QDir(folder).removeRecursively();
}

QX_TEST_CLASS(PlatformAndInstallerTest)
#include "PlatformAndInstallerTest.moc"
