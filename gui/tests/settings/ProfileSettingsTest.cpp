// The per-profile settings: the file of each edition, each profile's own
// file, the defaults.
#include "support/QxTest.h"

#include "settings/SettingsSupport.h"

#include <QTest>

using qx::core::ProfileSettings;

// ProfileSettings is static and keeps one open store, so each test starts from a fixed edition and
// folder and ends with a reset. A file is read raw only after its store was closed, by a reset or
// by opening another profile.
class ProfileSettingsTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void fileOfEachEdition_data();
    void fileOfEachEdition();
    void eachProfileKeepsItsOwnFile();
    void notification();

  private:
    // The paths are compared as text, so links in the temporary path are resolved first, as on
    // macOS where /var is a link. The folder name follows the edition set at the time of the call.
    QString data() const
    {
        return QDir(install_->path()).canonicalPath() + "/" +
               qx::branding::BrandingSingleton::getBranding()->getDataFolderName();
    }
    QTemporaryDir* install_ = nullptr;
};

void ProfileSettingsTest::init()
{
    install_ = new QTemporaryDir;
    QVERIFY(install_->isValid());
    settings::useEdition(QString(), "BACKUP", install_->path());
}

void ProfileSettingsTest::cleanup()
{
    // The store is closed while its folder still exists; only then is the folder deleted.
    ProfileSettings::resetForTesting();
    delete install_;
}

void ProfileSettingsTest::fileOfEachEdition_data()
{
    QTest::addColumn<QString>("productLine");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("onTopByDefault");
    QTest::newRow("desktop") << QString() << "DESKTOP" << "backupConfig.ini" << true;
    QTest::newRow("vault") << "LOCKVANEMORVANE" << "BACKUP" << "vaultConfig.ini" << false;
    QTest::newRow("online") << "ORBELIONLINE" << "BACKUP" << "myConfig.ini" << true;
    // Neither the product line nor the alias matches an edition with a file name of its own. This
    // is also the edition init sets, hence the same name in the other tests.
    QTest::newRow("none of these") << QString() << "BACKUP" << "oops_not_set" << true;
}

void ProfileSettingsTest::fileOfEachEdition()
{
    QFETCH(QString, productLine);
    QFETCH(QString, alias);
    QFETCH(QString, file);
    QFETCH(bool, onTopByDefault);
    // Replaces the edition from init, and must come before ProfileSettings::init for the file name
    // to match.
    settings::useEdition(productLine, alias, install_->path());
    ProfileSettings::init("Work");
    QCOMPARE(ProfileSettings::fileName(), data() + "/Work/" + file);
    QCOMPARE(ProfileSettings::isAlwaysOnTop(), onTopByDefault);
    // The opposite of the default is stored, so a value that was never saved cannot pass.
    ProfileSettings::setAlwaysOnTop(!onTopByDefault);
    QCOMPARE(ProfileSettings::isAlwaysOnTop(), !onTopByDefault);
    // Closing the store brings the value to the disk, where the raw read can find it.
    ProfileSettings::resetForTesting();
    QVERIFY(settings::readAll(data() + "/Work/" + file)
                .contains(onTopByDefault ? "alwaysOnTop=false" : "alwaysOnTop=true"));
}

void ProfileSettingsTest::eachProfileKeepsItsOwnFile()
{
    // Without init the data folder's own file is used.
    QCOMPARE(ProfileSettings::fileName(), data() + "/oops_not_set");
    ProfileSettings::init("A");
    ProfileSettings::setAlwaysOnTop(false);
    ProfileSettings::init("B");
    QCOMPARE(ProfileSettings::fileName(), data() + "/B/oops_not_set");
    // B still has the default, so the false set for A did not carry over.
    QVERIFY(ProfileSettings::isAlwaysOnTop());
    // A's value reached its file when B was opened.
    QVERIFY(settings::readAll(data() + "/A/oops_not_set").contains("alwaysOnTop=false"));
    ProfileSettings::init("A");
    QVERIFY(!ProfileSettings::isAlwaysOnTop());
    ProfileSettings::init("A"); // the same folder keeps the open store
    QCOMPARE(ProfileSettings::fileName(), data() + "/A/oops_not_set");
}

void ProfileSettingsTest::notification()
{
    ProfileSettings::init("Work");
    QVERIFY(ProfileSettings::isNotifierActivated());
    ProfileSettings::setNotifierStatus(false);
    QVERIFY(!ProfileSettings::isNotifierActivated());
    // Closed first, so that the text written next is read afresh and not hidden by the open store.
    ProfileSettings::resetForTesting();
    QVERIFY(settings::writeAll(data() + "/Work/oops_not_set", "[General]\nnotification=ON\n"));
    ProfileSettings::init("Work");
    // A missing entry counts as on, but the text ON does not.
    QVERIFY(!ProfileSettings::isNotifierActivated());
    // An edition without notifications never has them on.
    settings::useEdition("ORBELI", "BACKUP", install_->path());
    // Even an explicit true has no effect in this edition.
    ProfileSettings::setNotifierStatus(true);
    QVERIFY(!ProfileSettings::isNotifierActivated());
}

QX_TEST_CLASS(ProfileSettingsTest)
#include "ProfileSettingsTest.moc"
