// The staging folder of a restore into a folder of the user: recorded in the
// vault's settings file (on disk at once) while it lives, the record cleared
// with it; at a login, a recorded one that a killed run left is removed
// without following any link, and nothing that only looks like one.
#include "support/QxTest.h"

#include "controller/RestoreStaging.h"
#include "settings/SettingsSupport.h"

#include <QFileInfo>
#include <QTest>

#include <memory>

using qx::controller::RestoreStaging;
using qx::core::ProfileSettings;

class RestoreStagingTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void recordedWhileItLives();
    void leftOverRemoved_data();
    void leftOverRemoved();

  private:
    QString vaultFile() const
    {
        return QDir(install_->path()).canonicalPath() + "/" +
               qx::branding::BrandingSingleton::getBranding()->getDataFolderName() + "/Vault/vaultConfig.ini";
    }
    std::unique_ptr<QTemporaryDir> install_;
    std::unique_ptr<QTemporaryDir> user_;
};

void RestoreStagingTest::init()
{
    install_.reset(new QTemporaryDir);
    user_.reset(new QTemporaryDir);
    QVERIFY(install_->isValid() && user_->isValid());
    settings::useEdition("LOCKVANEMORVANE", "BACKUP", install_->path());
    ProfileSettings::init("Vault");
}

void RestoreStagingTest::cleanup()
{
    ProfileSettings::resetForTesting();
    user_.reset();
    install_.reset();
}

void RestoreStagingTest::recordedWhileItLives()
{
    QString path;
    {
        RestoreStaging staging(user_->path());
        QVERIFY(staging.isValid());
        path = staging.path();
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(QFileInfo(path).absolutePath(), user_->path());
        QVERIFY2(RestoreStaging::isStagingName(QFileInfo(path).fileName()), qPrintable(path));
        QCOMPARE(ProfileSettings::restoreStaging(), path);
        // On disk before anything is restored into it, not at the next turn
        // of the event loop.
        QVERIFY(settings::readAll(vaultFile()).contains(QFileInfo(path).fileName().toUtf8()));
    }
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(ProfileSettings::restoreStaging(), QString());
    QVERIFY(!settings::readAll(vaultFile()).contains("restoreStaging"));
    QVERIFY(!RestoreStaging::removeLeftOver());
}

void RestoreStagingTest::leftOverRemoved_data()
{
    QTest::addColumn<QString>("recorded");
    QTest::addColumn<bool>("removed");
    // "<user>" stands for the user's folder, which holds "mine/file.txt",
    // the left staging folder ".vault-restore-Ab12Cd" (a copy, a nested
    // folder and links out to "mine" and to "mine/file.txt"), a link of the
    // staging pattern to "mine", and "docs" (a plain folder of the user).
    QTest::newRow("the left staging folder") << "<user>/.vault-restore-Ab12Cd" << true;
    QTest::newRow("a link of the pattern") << "<user>/.vault-restore-Link01" << false;
    QTest::newRow("a folder of another name") << "<user>/docs" << false;
    QTest::newRow("a path through ..") << "<user>/docs/../.vault-restore-Ab12Cd" << false;
    QTest::newRow("a relative path") << ".vault-restore-Ab12Cd" << false;
    QTest::newRow("a folder gone meanwhile") << "<user>/.vault-restore-Gone99" << false;
    QTest::newRow("nothing recorded") << "" << false;
}

void RestoreStagingTest::leftOverRemoved()
{
    QFETCH(QString, recorded);
    QFETCH(bool, removed);
    const QString user = user_->path();
    const QString staging = user + "/.vault-restore-Ab12Cd";
    QVERIFY(settings::writeAll(user + "/mine/file.txt", "mine"));
    QVERIFY(settings::writeAll(user + "/docs/notes.txt", "notes"));
    QVERIFY(settings::writeAll(staging + "/a.txt", "restored"));
    QVERIFY(settings::writeAll(staging + "/inner/b.txt", "restored too"));
    QVERIFY(QFile::link(user + "/mine", staging + "/inner/to-mine"));
    QVERIFY(QFile::link(user + "/mine/file.txt", staging + "/to-file"));
    QVERIFY(QFile::link(user + "/mine", user + "/.vault-restore-Link01"));
    recorded.replace("<user>", user);
    ProfileSettings::setRestoreStaging(recorded);

    QCOMPARE(RestoreStaging::removeLeftOver(), removed);
    QCOMPARE(QFileInfo::exists(staging), !removed);
    // Nothing reached through a link, nothing of the user's touched.
    QCOMPARE(settings::readAll(user + "/mine/file.txt"), QByteArray("mine"));
    QCOMPARE(QDir(user + "/mine").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList({"file.txt"}));
    QCOMPARE(settings::readAll(user + "/docs/notes.txt"), QByteArray("notes"));
    QVERIFY(QFileInfo(user + "/.vault-restore-Link01").isSymLink());
    // Tried once: the record goes.
    QCOMPARE(ProfileSettings::restoreStaging(), QString());
}

QX_TEST_CLASS(RestoreStagingTest)
#include "RestoreStagingTest.moc"
