// The desktop settings: where the store lies, the reading of its words, the
// proxy with its password in the credential store, the first launch.
#include "support/QxTest.h"

#include "settings/SettingsSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>
#include <cstdlib>

using qx::core::DesktopSettings;
using qx::core::Proxy;
using qx::test::MemoryCredentialStore;

namespace {

// The child: the program's first-launch question, asked twice in one process.
int firstLaunchChild(int, char**)
{
    // The child is a new process and inherits none of the parent's singletons, so branding and
    // install path are set up again before the question is asked.
    qx::branding::BrandingSingleton::init(QString(), "/opt/Morvane/MorvaneBackup.app");
    qx::core::InstallPathSingleton::setInstallPath(QString::fromLocal8Bit(std::getenv("QX_TEST_INSTALL")), false);
    // The answer has to stay the same for the whole process: the second call must still say true
    // on a first launch, although that launch is recorded in the file.
    const bool first = DesktopSettings::isFirstLaunch();
    const bool second = DesktopSettings::isFirstLaunch();
    // The parent compares this line word for word, so nothing else may be printed to the standard
    // output here.
    std::printf("%s %s\n", first ? "true" : "false", second ? "true" : "false");
    return 0;
}
// The name must match the one given to childEnvironment() in firstLaunchAcrossTwoProcesses().
QX_TEST_CHILD(FirstLaunchChild, firstLaunchChild)

} // namespace

class DesktopSettingsTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void storeLocation_data();
    void storeLocation();
    void proxyDefaults();
    void proxyPasswordStaysOutOfTheFile();
    void legacyPasswordIsMovedToTheStore();
    void storeEntryWinsOverALegacyPassword();
    void unreachableStoreKeepsThePasswordForTheProcess();
    void storedWords_data();
    void storedWords();
    void notifierNeedsTheEditionsSupport();
    void lastBackupDate();
    void firstLaunchAcrossTwoProcesses();

  private:
    // This path fits the edition that init() selects. storeLocation() works with other editions
    // and so builds its path from the branding instead.
    QString settingsFile() const { return install_->path() + "/My Backup/settings.ini"; }
    QTemporaryDir* install_ = nullptr;
    // The store is shared with DesktopSettings, so a test can look into its entries or make it
    // unreachable while the settings are using it.
    QSharedPointer<MemoryCredentialStore> store_;
};

void DesktopSettingsTest::init()
{
    // Each test gets a new, empty folder, and it must exist before useEdition() is given its path.
    install_ = new QTemporaryDir;
    QVERIFY(install_->isValid());
    settings::useEdition(QString(), "BACKUP", install_->path());
    store_.reset(new MemoryCredentialStore);
    DesktopSettings::setCredentialStore(store_);
}

void DesktopSettingsTest::cleanup()
{
    // The reset writes the pending settings to the file, so it comes before the folder is deleted.
    DesktopSettings::resetForTesting();
    DesktopSettings::setCredentialStore(QSharedPointer<qx::core::ICredentialStore>());
    delete install_;
}

void DesktopSettingsTest::storeLocation_data()
{
    QTest::addColumn<QString>("productLine");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("file"); // "<install>/<data>/..." or "<config>/..."
    // Qt Test calls the data function before init() has made the folder for the row, so the paths
    // hold placeholders that storeLocation() fills in.
    QTest::newRow("backup edition") << QString() << "BACKUP" << "<install>/<data>/settings.ini";
    QTest::newRow("vault edition") << "LOCKVANEMORVANE" << "BACKUP" << "<install>/<data>/vaultConfig.ini";
    QTest::newRow("desktop edition") << QString() << "DESKTOP" << "<config>/MorvaneDesktop/conf.ini";
}

void DesktopSettingsTest::storeLocation()
{
    QFETCH(QString, productLine);
    QFETCH(QString, alias);
    QFETCH(QString, file);
    settings::useEdition(productLine, alias, install_->path());
    // The temporary folder may be reached through a symbolic link, and the expected path is the
    // one with links resolved.
    const QString install = QDir(install_->path()).canonicalPath();
    file.replace("<install>", install)
        .replace("<data>", qx::branding::BrandingSingleton::getBranding()->getDataFolderName())
        .replace("<config>", QString::fromLocal8Bit(std::getenv("XDG_CONFIG_HOME")));
    QCOMPARE(DesktopSettings::fileName(), file);
    // Some value has to be set so that there is something to write; the reset then brings it to
    // the disk, where the next check finds it.
    DesktopSettings::setNotifierStatus(false);
    DesktopSettings::resetForTesting();
    QVERIFY(settings::readAll(file).contains("notification=off"));
    // The desktop edition's file lies in the configuration folder, outside the temporary one, so
    // deleting install_ would leave it for later tests.
    QFile::remove(file);
}

void DesktopSettingsTest::proxyDefaults()
{
    const Proxy proxy = DesktopSettings::getProxy();
    QVERIFY(proxy.useProxy);
    QVERIFY(proxy.automatic);
    QCOMPARE(proxy.host, QString());
    QCOMPARE(proxy.port, 0);
    QCOMPARE(proxy.user, QString());
    QCOMPARE(proxy.password, QString());
    // Asking for the proxy must not create the file; only the defaults are returned.
    QVERIFY(!QFileInfo::exists(settingsFile()));
}

void DesktopSettingsTest::proxyPasswordStaysOutOfTheFile()
{
    DesktopSettings::setProxy(Proxy(true, false, "proxy.example", 3128, "alice", "s3cr3t"));
    // The key contains the path of the settings file, so each file has its own password entry.
    const QString key = "proxy:" + DesktopSettings::fileName();
    DesktopSettings::resetForTesting(); // the process ends, the file is written

    const QByteArray ini = settings::readAll(settingsFile());
    QVERIFY(ini.contains("useProxy=true"));
    QVERIFY(ini.contains("automaticProxy=false"));
    QVERIFY(ini.contains("proxyHost=proxy.example"));
    QVERIFY(ini.contains("proxyPort=3128"));
    QVERIFY(ini.contains("proxyUser=alice"));
    QVERIFY(!ini.contains("s3cr3t"));
    QCOMPARE(store_->entries.value(key), QString("s3cr3t"));

    // After the reset the values can no longer come from memory: the password is read from the
    // store and the rest from the file.
    const Proxy proxy = DesktopSettings::getProxy();
    QVERIFY(proxy.useProxy);
    QVERIFY(!proxy.automatic);
    QCOMPARE(proxy.host, QString("proxy.example"));
    QCOMPARE(proxy.port, 3128);
    QCOMPARE(proxy.user, QString("alice"));
    QCOMPARE(proxy.password, QString("s3cr3t"));

    // An empty password removes the entry.
    DesktopSettings::setProxy(Proxy(false, false, "", 0, "", ""));
    QVERIFY(store_->entries.isEmpty());
    QCOMPARE(DesktopSettings::getProxy().password, QString());
}

void DesktopSettingsTest::legacyPasswordIsMovedToTheStore()
{
    // The old form of the file, with the password in plain text under proxyPwd, is written by
    // hand. Without an entry in the store, getProxy() falls back to it.
    QVERIFY(settings::writeAll(settingsFile(), "[General]\nproxyHost=h\nproxyPwd=oldSecret\n"));
    QCOMPARE(DesktopSettings::getProxy().password, QString("oldSecret"));

    DesktopSettings::setProxy(Proxy(true, false, "h", 8080, "u", "newSecret"));
    // Gone from the disk at once, not only when the process ends.
    const QByteArray ini = settings::readAll(settingsFile());
    QVERIFY(!ini.contains("proxyPwd"));
    // The common ending matches both oldSecret and newSecret, so one check covers the removed
    // password and the one just set.
    QVERIFY(!ini.contains("Secret"));
    QCOMPARE(DesktopSettings::getProxy().password, QString("newSecret"));
    DesktopSettings::resetForTesting();
    // This is checked again after the reset, since the final write must not bring the old key
    // back.
    QVERIFY(!settings::readAll(settingsFile()).contains("Secret"));
    QCOMPARE(DesktopSettings::getProxy().password, QString("newSecret"));
}

void DesktopSettingsTest::storeEntryWinsOverALegacyPassword()
{
    QVERIFY(settings::writeAll(settingsFile(), "[General]\nproxyPwd=oldSecret\n"));
    store_->entries.insert("proxy:" + DesktopSettings::fileName(), "stored");
    QCOMPARE(DesktopSettings::getProxy().password, QString("stored"));
    // Another settings file has an entry of its own.
    store_->entries.clear();
    store_->entries.insert("proxy:/elsewhere/settings.ini", "other");
    // The entry under the other path is not used, so the fallback applies. It also shows that the
    // read from the store above left the old password in the file.
    QCOMPARE(DesktopSettings::getProxy().password, QString("oldSecret"));
}

void DesktopSettingsTest::unreachableStoreKeepsThePasswordForTheProcess()
{
    QVERIFY(settings::writeAll(settingsFile(), "[General]\nproxyPwd=oldSecret\n"));
    // From here on the store can neither give nor take a password, so the old one in the file is
    // used until a new one is set.
    store_->reachable = false;
    QCOMPARE(DesktopSettings::getProxy().password, QString("oldSecret"));
    DesktopSettings::setProxy(Proxy(true, false, "h", 8080, "u", "newSecret"));
    QCOMPARE(DesktopSettings::getProxy().password, QString("newSecret"));
    // Even without the store, the new password is not written to the file and the old one is still
    // removed from it.
    QVERIFY(!settings::readAll(settingsFile()).contains("Secret"));

    DesktopSettings::resetForTesting(); // the next process
    QVERIFY(!settings::readAll(settingsFile()).contains("Secret"));
    // The new password lived only in memory and is lost with the process, while the host, which is
    // no secret, is kept in the file.
    QCOMPARE(DesktopSettings::getProxy().password, QString());
    QCOMPARE(DesktopSettings::getProxy().host, QString("h"));
}

// Words are matched exactly and with their case: "True" and "1" do not count as true. A missing
// line is different from an unknown word and gives the setting's default, as the rows with an
// empty line show.
void DesktopSettingsTest::storedWords_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("answer");
    QTest::newRow("useProxy true") << QByteArray("useProxy=true") << "useProxy" << true;
    QTest::newRow("useProxy True") << QByteArray("useProxy=True") << "useProxy" << false;
    QTest::newRow("useProxy 1") << QByteArray("useProxy=1") << "useProxy" << false;
    QTest::newRow("automaticProxy false") << QByteArray("automaticProxy=false") << "automaticProxy" << false;
    QTest::newRow("notification on") << QByteArray("notification=on") << "notification" << true;
    QTest::newRow("notification ON") << QByteArray("notification=ON") << "notification" << false;
    QTest::newRow("notification missing") << QByteArray() << "notification" << true;
    QTest::newRow("account true") << QByteArray("hasCreatedOnlineAccount=true") << "account" << true;
    QTest::newRow("account missing") << QByteArray() << "account" << false;
    QTest::newRow("iconify off") << QByteArray("iconifyGranted=off") << "iconify" << false;
    QTest::newRow("iconify missing") << QByteArray() << "iconify" << true;
}

void DesktopSettingsTest::storedWords()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, question);
    QFETCH(bool, answer);
    // For a missing setting the line is empty, so the file holds just the [General] heading and a
    // blank line.
    QVERIFY(settings::writeAll(settingsFile(), "[General]\n" + line + "\n"));
    bool got = false;
    if (question == "useProxy")
        got = DesktopSettings::getProxy().useProxy;
    else if (question == "automaticProxy")
        got = DesktopSettings::getProxy().automatic;
    else if (question == "notification")
        got = DesktopSettings::isNotifierActivated();
    else if (question == "account")
        got = DesktopSettings::hasCreatedOnlineAccount();
    else
        got = DesktopSettings::isIconifyGranted();
    // A question that matches none of the names ends in the last branch, so a misspelled row would
    // be answered by isIconifyGranted().
    QCOMPARE(got, answer);
}

void DesktopSettingsTest::notifierNeedsTheEditionsSupport()
{
    settings::useEdition("ORBELI", "BACKUP", install_->path());
    // The test rests on this edition lacking the support, so that is checked first; should the
    // branding change, the failure shows here.
    QVERIFY(!qx::branding::BrandingSingleton::getBranding()->isNotificationSytemSupported());
    DesktopSettings::setNotifierStatus(true);
    QVERIFY(!DesktopSettings::isNotifierActivated());
    DesktopSettings::resetForTesting();
    // The edition only masks the answer. The user's choice is still stored as "on".
    QVERIFY(settings::readAll(settingsFile()).contains("notification=on"));

    // The install path is the same, so the same file is read, and the "on" stored under the other
    // edition now takes effect.
    settings::useEdition(QString(), "BACKUP", install_->path());
    QVERIFY(DesktopSettings::isNotifierActivated());
    DesktopSettings::setNotifierStatus(false);
    QVERIFY(!DesktopSettings::isNotifierActivated());
    DesktopSettings::setIconifyGranted(false);
    QVERIFY(!DesktopSettings::isIconifyGranted());
    DesktopSettings::setHasCreatedOnlineAccount(true);
    QVERIFY(DesktopSettings::hasCreatedOnlineAccount());
}

void DesktopSettingsTest::lastBackupDate()
{
    QCOMPARE(DesktopSettings::getLastBackupDate(), QString());
    // The text form has whole seconds only: a time of 12:00:05.7 is stored as 12:00:05, earlier
    // than the real moment. The second taken off here keeps the comparison below valid.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    DesktopSettings::setLastBackupDate();
    const QDateTime stored = QDateTime::fromString(DesktopSettings::getLastBackupDate(), Qt::TextDate);
    QVERIFY(stored.isValid());
    QVERIFY(stored >= before);
    QVERIFY(stored <= QDateTime::currentDateTime().addSecs(1));
}

void DesktopSettingsTest::firstLaunchAcrossTwoProcesses()
{
    QProcessEnvironment environment = qx::test::childEnvironment("FirstLaunchChild");
    environment.insert("QX_TEST_INSTALL", install_->path());
    // The first process finds no record of a launch and the second finds the one left by the
    // first; both use the same install folder.
    for (const char* expected : {"true true", "false false"}) {
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The child is this same test program, started again with an environment that names the
        // function to run.
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        // This also returns false if the program could not be started, so the exit code below is
        // read only after a finished run.
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed(), QString(expected));
        // The record must be on the disk once the child has ended, as it is the only thing that
        // passes from one process to the next.
        QVERIFY(settings::readAll(settingsFile()).contains("firstLaunch=no"));
    }
}

QX_TEST_CLASS(DesktopSettingsTest)
#include "DesktopSettingsTest.moc"
