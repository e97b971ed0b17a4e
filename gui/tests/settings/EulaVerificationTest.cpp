// The accepted agreement version: reading, writing, encodings, the file
// replaced whole.
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "core/EulaVerification.h"
#include "settings/SettingsSupport.h"

#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using qx::core::EulaVerification;

namespace {

// A failed stat gives 0, so a missing file compares unequal to one that exists.
ino_t inodeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The process's file-creation mask (read by setting it back at once).
int eulaUmask()
{
    // umask() hands out the mask only while replacing it, so 022 is in force just until the second
    // call puts the old one back.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return int(mask);
}

} // namespace

// Each test gets an empty folder of its own, fills eula.xml raw or through EulaVerification, and
// mostly reads it back with a fresh object, so that the answer comes from the disk and not from
// memory.
class EulaVerificationTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void missingFileThenAccepted();
    void folderWithOrWithoutSeparator();
    void readVersions_data();
    void readVersions();
    void nonAsciiDoesNotGrow_data();
    void nonAsciiDoesNotGrow();
    void fileIsReplacedWhole();
    void theVaultEditionsFileIsPrivate_data();
    void theVaultEditionsFileIsPrivate();

  private:
    QString file() const { return folder_->path() + "/eula.xml"; }
    // Owned: Qt Test calls init and cleanup around each test and each data row, and deleting the
    // object removes the folder with its files.
    QTemporaryDir* folder_ = nullptr;
};

void EulaVerificationTest::init()
{
    folder_ = new QTemporaryDir;
    QVERIFY(folder_->isValid());
}

void EulaVerificationTest::cleanup()
{
    delete folder_;
}

void EulaVerificationTest::missingFileThenAccepted()
{
    EulaVerification eula(folder_->path());
    // With no file the old version is "0" but the new one is empty; after setEulaVersion both give
    // the version set.
    QCOMPARE(eula.getOldEulaVersion(), QString("0"));
    QCOMPARE(eula.getNewEulaVersion(), QString());
    eula.setEulaVersion("1.1");
    QCOMPARE(eula.getOldEulaVersion(), QString("1.1"));
    QCOMPARE(eula.getNewEulaVersion(), QString("1.1"));
    QCOMPARE(settings::readAll(file()), QByteArray("<eula version=\"1.1\"/>\n"));
    QCOMPARE(EulaVerification(folder_->path()).getOldEulaVersion(), QString("1.1"));
}

void EulaVerificationTest::theVaultEditionsFileIsPrivate_data()
{
    QTest::addColumn<bool>("vault");
    QTest::addColumn<bool>("before"); // an open file of an earlier build is there
    QTest::addColumn<int>("mode");
    // The mode a plainly created file gets: a mask of 022 gives 0644, a mask of 077 gives 0600.
    const int open = 0666 & ~eulaUmask();
    QTest::newRow("vault, new") << true << false << 0600;
    QTest::newRow("vault, earlier open file") << true << true << 0600;
    QTest::newRow("backup edition") << false << false << open;
}

void EulaVerificationTest::theVaultEditionsFileIsPrivate()
{
    QFETCH(bool, vault);
    QFETCH(bool, before);
    QFETCH(int, mode);
    // The edition has to be set before the write, since the file mode expected depends on it.
    edition::makeTest()->vault = vault;
    if (before) {
        // The earlier file is empty and set to 0644 whatever the mask, so the row asks for two
        // things: the mode narrows to 0600, and a file without any XML still ends up with version
        // 1.1.
        QFile earlier(file());
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.close();
        ::chmod(QFile::encodeName(file()).constData(), 0644);
    }
    EulaVerification(folder_->path()).setEulaVersion("1.1");
    // The test edition is dropped before the checks below, because a failing QCOMPARE returns at
    // once and would leave it to the next test.
    qx::branding::BrandingSingleton::setBrandingForTesting({});
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(file()).constData(), &st), 0);
    // st_mode also holds the file type; 0777 keeps the permission bits alone.
    QCOMPARE(int(st.st_mode & 0777), mode);
    QCOMPARE(EulaVerification(folder_->path()).getOldEulaVersion(), QString("1.1"));
}

void EulaVerificationTest::folderWithOrWithoutSeparator()
{
    // The paths are compared as text, so a doubled separator would fail here.
    QCOMPARE(EulaVerification(folder_->path() + "/").filePath(), file());
    QCOMPARE(EulaVerification(folder_->path()).filePath(), file());
}

void EulaVerificationTest::readVersions_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("version");
    QTest::newRow("version") << QByteArray("<eula version=\"2.0\"/>") << "2.0";
    // An eula root without the attribute reads like a missing file, "0", while a wrong root or
    // unreadable XML reads as an empty string.
    QTest::newRow("no version attribute") << QByteArray("<eula/>") << "0";
    QTest::newRow("another root element") << QByteArray("<licence version=\"2.0\"/>") << "";
    QTest::newRow("not XML") << QByteArray("version 2.0") << "";
}

void EulaVerificationTest::readVersions()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, version);
    QVERIFY(settings::writeAll(file(), content));
    QCOMPARE(EulaVerification(folder_->path()).getOldEulaVersion(), version);
}

void EulaVerificationTest::nonAsciiDoesNotGrow_data()
{
    QTest::addColumn<QByteArray>("content");
    // Each accented letter is two bytes here. Taken for Latin-1 and written as UTF-8, it would
    // become four, and grow again with each save.
    QTest::newRow("UTF-8 without declaration") << QByteArray("<eula version=\"1.0\" note=\"d\xc3\xa9j\xc3\xa0\"/>");
    QTest::newRow("UTF-8 declared") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                  "<eula version=\"1.0\" note=\"d\xc3\xa9j\xc3\xa0\"/>");
    // Here each accented letter is one byte, readable only if the declared encoding is followed.
    QTest::newRow("Latin-1 declared") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                                                    "<eula version=\"1.0\" note=\"d\xe9j\xe0\"/>");
}

void EulaVerificationTest::nonAsciiDoesNotGrow()
{
    QFETCH(QByteArray, content);
    QVERIFY(settings::writeAll(file(), content));
    {
        EulaVerification first(folder_->path());
        first.setEulaVersion("1.1");
    }
    const QByteArray once = settings::readAll(file());
    {
        EulaVerification second(folder_->path());
        QCOMPARE(second.getOldEulaVersion(), QString("1.1"));
        second.setEulaVersion("1.1");
    }
    // Saving the same version again must give the same bytes; a letter misread on the way in would
    // lengthen the file.
    QCOMPARE(settings::readAll(file()), once);
    QDomDocument document;
    QVERIFY(document.setContent(once));
    // A text damaged once and then stable would pass the comparison above, so the decoded letters
    // are checked too.
    QCOMPARE(document.documentElement().attribute("note"), QString::fromUtf8("d\xc3\xa9j\xc3\xa0"));
}

void EulaVerificationTest::fileIsReplacedWhole()
{
    QVERIFY(settings::writeAll(file(), "<?xml version=\"1.0\"?>\n<!-- accepted -->\n<eula version=\"1.0\"/>\n"));
    const ino_t before = inodeOf(file());
    // The second hard link keeps the old inode in use, so the new file cannot be given the same
    // number, and it would show the new version if the file were written in place.
    QVERIFY(::link(QFile::encodeName(file()).constData(),
                   QFile::encodeName(folder_->path() + "/old").constData()) == 0);
    EulaVerification eula(folder_->path());
    eula.setEulaVersion("2.0");
    // A new file took the old one's name; the old one, still linked, is whole.
    QVERIFY(inodeOf(file()) != before);
    QVERIFY(settings::readAll(folder_->path() + "/old").contains("version=\"1.0\""));
    const QByteArray now = settings::readAll(file());
    QVERIFY(now.startsWith("<?xml version='1.0'?>")); // the declaration kept (Qt writes its quotes)
    QVERIFY(now.contains("<!-- accepted -->"));
    QVERIFY(now.contains("<eula version=\"2.0\"/>"));
    // The two are eula.xml and old; QDir::Hidden also counts names that begin with a dot.
    QCOMPARE(QDir(folder_->path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // no temporary file left
}

QX_TEST_CLASS(EulaVerificationTest)
#include "EulaVerificationTest.moc"
