// ctest-label: integration
// The program's credential store against a real Secret Service: a private
// session bus (dbus-run-session) with a keyring daemon that the test unlocks
// with a password of its own, in the test's fresh HOME and XDG folders.
#include "support/QxTest.h"

#include "branding/BrandingSingleton.h"
#include "core/DesktopSettings.h"
#include "core/InstallPathSingleton.h"
#include "core/KeychainCredentialStore.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using qx::core::DesktopSettings;
using qx::core::ICredentialStore;
using qx::core::KeychainCredentialStore;

namespace {

const int kNoService = 3;

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs inside the private session: starts the keyring (unlocking, or making,
// its login keyring) and uses the store directly and through the settings.
int keychainChild(int, char**)
{
    QProcess daemon;
    daemon.setProcessChannelMode(QProcess::MergedChannels);
    daemon.start("gnome-keyring-daemon", {"--unlock", "--components=secrets"});
    if (!daemon.waitForStarted(10000)) {
        std::printf("gnome-keyring-daemon did not start\n");
        return kNoService;
    }
    daemon.write("keyring-test-password");
    daemon.closeWriteChannel();
    if (!daemon.waitForFinished(30000) || daemon.exitCode() != 0) {
        std::printf("gnome-keyring-daemon failed: %s\n", daemon.readAll().constData());
        daemon.kill();
        return kNoService;
    }

    KeychainCredentialStore store("MorvaneBackup test", 15000);
    QString secret;
    const QString key = "proxy:/nowhere/settings.ini";
    if (store.read(key, secret) != ICredentialStore::NotFound) {
        std::printf("the fresh keyring cannot be read\n");
        return 1;
    }
    if (!store.write(key, "s3cr3t") || store.read(key, secret) != ICredentialStore::Found || secret != "s3cr3t") {
        std::printf("write or read failed\n");
        return 1;
    }
    if (!store.remove(key) || store.read(key, secret) != ICredentialStore::NotFound) {
        std::printf("remove failed\n");
        return 1;
    }

    // The settings over the program's default store: the password reaches
    // the keyring, never the file, and comes back in the next "process".
    QTemporaryDir install;
    qx::branding::BrandingSingleton::init(QString(), "/opt/Morvane/MorvaneBackup.app");
    qx::core::InstallPathSingleton::setInstallPath(install.path(), false);
    DesktopSettings::setProxy(qx::core::Proxy(true, false, "proxy.example", 3128, "alice", "pr0xy-pw"));
    const QString file = DesktopSettings::fileName();
    DesktopSettings::resetForTesting();
    if (readAll(file).contains("pr0xy-pw") || !readAll(file).contains("proxyUser=alice")) {
        std::printf("the settings file is wrong\n");
        return 1;
    }
    if (DesktopSettings::getProxy().password != "pr0xy-pw") {
        std::printf("the password did not come back from the keyring\n");
        return 1;
    }
    std::printf("ok\n");
    return 0;
}
QX_TEST_CHILD(KeychainChild, keychainChild)

} // namespace

class KeychainStoreTest : public QObject {
    Q_OBJECT

  private slots:
    void secretServiceKeepsTheProxyPassword();
};

void KeychainStoreTest::secretServiceKeepsTheProxyPassword()
{
    const QString session = QStandardPaths::findExecutable("dbus-run-session");
    const QString keyring = QStandardPaths::findExecutable("gnome-keyring-daemon");
    if (session.isEmpty() || keyring.isEmpty())
        QSKIP("dbus-run-session or gnome-keyring-daemon is not installed (scripts/setup installs them)");
    QProcess child;
    child.setProcessEnvironment(qx::test::childEnvironment("KeychainChild"));
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(session, {"--", QCoreApplication::applicationFilePath()});
    QVERIFY(child.waitForStarted(10000));
    if (!child.waitForFinished(100000)) {
        child.kill();
        child.waitForFinished(10000);
        QFAIL("the keyring child did not end in time");
    }
    const QString said = QString::fromLocal8Bit(child.readAll()).trimmed();
    if (child.exitCode() == kNoService)
        QSKIP(qPrintable("the Secret Service could not start: " + said));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(said));
    QVERIFY2(said.endsWith("ok"), qPrintable(said));
}

QX_TEST_CLASS(KeychainStoreTest)
#include "KeychainStoreTest.moc"
